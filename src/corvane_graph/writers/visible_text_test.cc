#include "corvane_graph/writers/visible_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvane {
namespace {

// Reads the form back, as the header says it reads.
std::string read_back(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      out += text[at];
      continue;
    }
    const char next = text[at + 1];
    if (next == '\\' || next == 'n' || next == 't' || next == 'r') {
      out += next == '\\' ? '\\' : next == 'n' ? '\n' : next == 't' ? '\t' : '\r';
      ++at;
    } else if (next == 'x' && at + 3 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[at + 2])) != 0 &&
               std::isxdigit(static_cast<unsigned char>(text[at + 3])) != 0) {
      out += static_cast<char>(std::stoi(std::string(text.substr(at + 2, 2)), nullptr, 16));
      at += 3;
    } else {
      out += '\\';
    }
  }
  return out;
}

TEST(VisibleTextTest, EscapesControlsAndOnlyTheBackslashesThatNeedIt) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"src/main.c", "src/main.c"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {std::string("nul\0.c", 6), "nul\\x00.c"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\xc2\\x9b2J"},                                                 // a C1 control in UTF-8
      {"caf\xc3\xa9 \xc2\xa9 \x95\x5c", "caf\xc3\xa9 \xc2\xa9 \x95\x5c"},  // text, Shift_JIS
      {"src\\lib\\x.c", "src\\lib\\x.c"},  // a Windows path as it stands
      {"src\\x1f.c", "src\\\\x1f.c"},      // ... but before x and two digits
      {"C:\\users\\root\\temp\\new.c", "C:\\users\\root\\temp\\new.c"},
      {"a\\\\b", "a\\\\\\b"},   // \\ then \b
      {"a\\\nb", "a\\\\\\nb"},  // a backslash before a line feed
      {"end\\", "end\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible_text(c.bytes), c.shown) << c.shown;
    // Read back: every case whose backslashes stand before no n, t or r.
    if (c.bytes.find("\\r") == std::string::npos && c.bytes.find("\\t") == std::string::npos &&
        c.bytes.find("\\n") == std::string::npos) {
      EXPECT_EQ(read_back(visible_text(c.bytes)), c.bytes) << c.shown;
    }
  }
}

TEST(VisibleTextTest, WritesTheSameFormToASink) {
  StringSink out;
  write_visible(out, "plain ");
  write_visible(out, "a\nb");
  EXPECT_EQ(out.str(), "plain a\\nb");
}

}  // namespace
}  // namespace corvane
