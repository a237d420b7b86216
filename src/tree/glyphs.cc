#include "tree/glyphs.h"

namespace corvane {
namespace {

// The one piece of program-wide state: which glyph set the command line chose.
const TreeGlyphs* selected =
    &kAsciiGlyphs;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void select_glyphs(GlyphSet set) {
  selected = set == GlyphSet::kShiftJis ? &kShiftJisGlyphs : &kAsciiGlyphs;
}

const TreeGlyphs& active_glyphs() {
  return *selected;
}

}  // namespace corvane
