// The tree printer: the call forest, one line per node, indented by glyph columns.
#pragma once

#include <cstddef>

#include "graph/name_node.h"
#include "bytes/byte_sink.h"
#include "texts/glyphs.h"

namespace corvane {

// Prints to `out` the tree of every node of the list that starts at `first` (which may be
// null), descending to depth `nest` - 2 and drawing with `glyphs`; each cut at the limit
// prints "nest too deep" to `err`. When the work buffers can't be allocated, prints only
// "not enough memory" to `err`. The writes' failures are left in the sinks.
void print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, ByteSink& out,
                  ByteSink& err);

// The same, with the roots' trees rendered on up to `threads` threads; the sinks receive
// the same bytes in the same writes to their destinations as with one thread.
void print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, std::size_t threads,
                  ByteSink& out, ByteSink& err);

}  // namespace corvane
