// The tree printer: the call forest, one line per node, indented by glyph columns.
#pragma once

#include <cstddef>

#include "bytes/byte_sink.h"
#include "corvane/table/name_node.h"
#include "texts/glyphs.h"

namespace corvane {

// Prints to `out` the tree of every node of the list that starts at `first` (which may be
// null), descending to depth `nest` - 2 and drawing with `glyphs`; each cut at the limit
// prints "nest too deep" to `err`. When the work buffers can't be allocated, prints only
// "not enough memory" to `err`. The writes' failures are left in the sinks. The roots'
// trees are rendered on up to `threads` threads; the sinks receive the same bytes in the
// same writes to their destinations whatever the number.
void print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, std::size_t threads,
                  ByteSink& out, ByteSink& err);

}  // namespace corvane
