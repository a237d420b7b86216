// The two sets of tree glyphs and the choice between them. Every glyph is
// six bytes drawn six columns wide; the Shift_JIS bytes are written as they stand.
#pragma once

#include <string_view>

namespace corvane {

struct TreeGlyphs {
  std::string_view tee;    // last column of a node that has a following sibling
  std::string_view elbow;  // last column of the last node of its list
  std::string_view pipe;   // inner column whose node on the path has a following sibling
  std::string_view gap;    // inner column whose node on the path is the last of its list
};

inline constexpr TreeGlyphs kAsciiGlyphs{"  +---", "  +---", "  |   ", "      "};
inline constexpr TreeGlyphs kShiftJisGlyphs{"  \x84\xA5\x84\x9F", "  \x84\xA4\x84\x9F",
                                            "  \x84\xA0  ", "      "};

// Returns the Shift_JIS glyphs when `shift_jis` is set (the -j switch), else the ASCII ones.
// Never fails.
constexpr const TreeGlyphs& tree_glyphs(bool shift_jis) {
  return shift_jis ? kShiftJisGlyphs : kAsciiGlyphs;
}

}  // namespace corvane
