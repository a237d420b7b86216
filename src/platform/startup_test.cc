#include "platform/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

TEST(WildcardMatch, StarIsAnyRunAndQuestionMarkOneByte) {
  const struct {
    std::string_view pattern, name;
    bool match;
  } cases[] = {
      {"*.c", "a.c", true},
      {"*.c", ".c", true},
      {"*.c", "a.h", false},
      {"*", "", true},
      {"?", "", false},
      {"?.c", "ab.c", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*.C", "a.c", false},
      {"**x", "x", true},
      {"a?c",
       "a\x82"
       "c",
       true},
      {"*a", "baaa", true},
      {"a*", "a*b", true},
      {"a*b", "a*b", true},
      {"a*c", "a*b", false},
      {"*?", "*", true},
      {"a?", "a?", true},
      {"??", "?", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

// The plain definition of the match, tried at every split: the reference for the fast matcher.
bool reference_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (reference_match(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front()) &&
         reference_match(pattern.substr(1), name.substr(1));
}

TEST(WildcardMatch, AgreesWithThePlainDefinitionOnRandomNames) {
  // A small alphabet with '*' and '?' among the name bytes, so that literal wildcard bytes in
  // names meet every kind of pattern byte.
  constexpr std::string_view kAlphabet = "ab*?";
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::size_t> length(0, 7);
  std::uniform_int_distribution<std::size_t> byte(0, kAlphabet.size() - 1);
  const auto draw = [&] {
    std::string s(length(random), ' ');
    for (char& c : s) c = kAlphabet[byte(random)];
    return s;
  };
  int matches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = draw();
    const std::string name = draw();
    const bool expected = reference_match(pattern, name);
    matches += expected ? 1 : 0;
    ASSERT_EQ(wildcard_match(pattern, name), expected) << pattern << " ~ " << name;
  }
  EXPECT_GT(matches, 1000);  // both outcomes are well represented
}

TEST(DosNameLess, ComparesShiftJisCharactersAsOneValue) {
  // 0xA1 is a single-byte character (161); 0x82 0xA0 one double-byte character (0x82A0).
  EXPECT_TRUE(dos_name_less("\xA1.c", "\x82\xA0.c"));
  EXPECT_FALSE(dos_name_less("\x82\xA0.c", "\xA1.c"));
  EXPECT_TRUE(dos_name_less("a", "ab"));
  EXPECT_FALSE(dos_name_less("ab", "a"));
  EXPECT_FALSE(dos_name_less("a", "a"));
  EXPECT_TRUE(dos_name_less("B", "a"));  // by value: upper case first
  EXPECT_TRUE(dos_name_less("\x82", "\x82\x40"));
}

TEST(SplitCommandLine, BlanksAndTabsSeparateWordsOutsideQuotes) {
  const struct {
    std::string_view line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"prog a.c  b.c", {"prog", "a.c", "b.c"}},
      {"prog\ta.c\t\tb.c ", {"prog", "a.c", "b.c"}},
      {"\"C:\\Program Files\\cvn.exe\" -f main", {"\"C:\\Program Files\\cvn.exe\"", "-f", "main"}},
      {"prog \"*.c\" x\"a b\"y", {"prog", "\"*.c\"", "x\"a b\"y"}},
      {"prog \"\" \"unended tail", {"prog", "\"\"", "\"unended tail"}},
      {"prog a\\\"b c\\\"", {"prog", "a\\\"b c\\\""}},  // no backslash escapes
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace corvane
