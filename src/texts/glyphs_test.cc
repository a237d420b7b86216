#include "texts/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(GlyphsTest, BothSetsByteForByte) {
  EXPECT_EQ(kAsciiGlyphs.tee, "  +---");
  EXPECT_EQ(kAsciiGlyphs.elbow, "  +---");
  EXPECT_EQ(kAsciiGlyphs.pipe, "  |   ");
  EXPECT_EQ(kAsciiGlyphs.gap, "      ");
  EXPECT_EQ(kShiftJisGlyphs.tee, std::string("\x20\x20\x84\xA5\x84\x9F"));
  EXPECT_EQ(kShiftJisGlyphs.elbow, std::string("\x20\x20\x84\xA4\x84\x9F"));
  EXPECT_EQ(kShiftJisGlyphs.pipe, std::string("\x20\x20\x84\xA0\x20\x20"));
  EXPECT_EQ(kShiftJisGlyphs.gap, std::string("\x20\x20\x20\x20\x20\x20"));
}

TEST(GlyphsTest, TheJSwitchChoosesTheShiftJisSet) {
  EXPECT_EQ(&tree_glyphs(true), &kShiftJisGlyphs);
  EXPECT_EQ(&tree_glyphs(false), &kAsciiGlyphs);
}

}  // namespace
}  // namespace corvane
