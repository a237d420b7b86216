#include "scan/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

bool in_table(std::string_view token) {
  return std::find(KeywordTable.begin(), KeywordTable.end(), token) != KeywordTable.end();
}

// The hashed test agrees with a search of the table on every keyword, on every keyword with
// one byte changed, cut or lengthened, and on every token of one or two letters.
TEST(IsKeywordTest, AgreesWithASearchOfTheTable) {
  std::vector<std::string> tokens = {"", "If", "INT", "integer", "do_it", "\xFF", "if\n"};
  for (const std::string_view keyword : KeywordTable) {
    const std::string k(keyword);
    tokens.push_back(k);
    tokens.push_back(k.substr(1));
    tokens.push_back(k.substr(0, k.size() - 1));
    tokens.push_back(k + "_");
    tokens.push_back("_" + k);
    for (std::size_t i = 0; i < k.size(); ++i) {
      for (const char c : std::string("aeiosxzAZ_0\x80")) {
        std::string changed = k;
        changed[i] = c;
        tokens.push_back(changed);
      }
    }
  }
  for (char a = 'a'; a <= 'z'; ++a) {
    tokens.emplace_back(1, a);
    for (char b = 'a'; b <= 'z'; ++b) tokens.push_back(std::string{a, b});
  }
  for (const std::string& token : tokens) {
    EXPECT_EQ(is_keyword(token), in_table(token)) << token;
  }
}

}  // namespace
}  // namespace corvane
