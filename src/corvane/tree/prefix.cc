/*
 * Keeps each depth's sibling flag and its drawn column in step, so print_prefix can write the
 * inner columns as one ready slice.
 */
#include "corvane/tree/prefix.h"

#include <algorithm>
#include <cassert>

namespace corvane {
namespace {

std::size_t count_of(int n) {
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

PrefixColumns::PrefixColumns(const TreeGlyphs& glyphs, int nest)
    : glyphs_(glyphs), width_(glyphs.gap.size()), sibling_flags_(count_of(nest), 0) {
  assert(glyphs.tee.size() == width_ && glyphs.elbow.size() == width_ &&
         glyphs.pipe.size() == width_);
  inner_columns_.reserve(count_of(nest) * width_);
  for (int c = 1; c < nest; ++c) inner_columns_.append(glyphs.gap);
}

void PrefixColumns::set_sibling_flag(int depth, bool has_sibling) {
  assert(depth >= 0 && static_cast<std::size_t>(depth) < sibling_flags_.size());
  const std::size_t d = count_of(depth);
  sibling_flags_[d] = has_sibling ? 1 : 0;
  // Depth 0 has no column, and d - 1 would wrap around.
  if (d == 0) return;
  const std::string_view glyph = has_sibling ? glyphs_.pipe : glyphs_.gap;
  // Overwrites in place: with 6-byte columns, depth 3 owns bytes 12 to 17.
  glyph.copy(inner_columns_.data() + (d - 1) * width_, std::min(glyph.size(), width_));
}

}  // namespace corvane
