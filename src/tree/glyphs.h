// The two sets of tree glyphs and the program-wide selection between them. Every glyph is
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

enum class GlyphSet { kAscii, kShiftJis };

// Makes `set` the glyph set that the tree is drawn with for the rest of the run.
void select_glyphs(GlyphSet set);

// Returns the glyph set selected last (ASCII until a selection is made).
const TreeGlyphs& active_glyphs();

}  // namespace corvane
