#include "corvane_graph/writers/utf8.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

TEST(Utf8Test, TellsWellFormedTextAndReplacesEachBadByte) {
  const std::string r = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain\x01\x7F", true, "plain\x01\x7F"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", true,
       "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false, "a" + r + "b"},
      {"\xC0\xAF", false, r + r},                  // overlong
      {"\xED\xA0\x80", false, r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
      {"\xE6\x97", false, r + r},                  // cut short
      {"\x80\x81", false, r + r},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(is_utf8(c.bytes), c.valid) << to_hex(c.bytes);
    EXPECT_EQ(to_utf8_lossy(c.bytes), c.lossy) << to_hex(c.bytes);
  }
  EXPECT_EQ(to_hex(std::string_view("\x00\x1F\xAB"
                                    "z",
                                    4)),
            "001fab7a");
}

}  // namespace
}  // namespace corvane
