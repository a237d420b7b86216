// The glyph columns that open each line of the tree. The inner columns are kept as the bytes
// they print, updated whenever a sibling flag changes, so a line's prefix is one write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "texts/glyphs.h"

namespace corvane {

class PrefixColumns {
 public:
  // Returns columns for depths 0 to `nest` - 1, every sibling flag clear; `glyphs` must
  // outlive them and its four glyphs must be equally long. Throws std::bad_alloc when the
  // buffers can't be allocated.
  PrefixColumns(const TreeGlyphs& glyphs, int nest);

  // Records whether the node printed at `depth` (0 to nest - 1) has a following sibling.
  void set_sibling_flag(int depth, bool has_sibling);

  // Writes the columns that open a line at `depth` to `out` (a ByteSink, or anything with
  // its write()): nothing for depth 0 or less, else `pipe` or `gap` for each inner column
  // and `tee` or `elbow` for the last.
  template <typename Out>
  void print_prefix(int depth, Out& out) const {
    if (depth <= 0) return;
    const auto d = static_cast<std::size_t>(depth);
    out.write(std::string_view(inner_columns_).substr(0, (d - 1) * width_));
    out.write(sibling_flags_[d] != 0 ? glyphs_.tee : glyphs_.elbow);
  }

 private:
  const TreeGlyphs& glyphs_;
  std::size_t width_;                // bytes per column
  std::vector<char> sibling_flags_;  // one per depth: 1 when that node has a sibling
  std::string inner_columns_;        // column c (from 1) drawn at byte (c - 1) * width_
};

}  // namespace corvane
