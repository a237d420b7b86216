// The tree printer: the call forest on standard output.
#pragma once

#include "graph/def_table.h"
#include "platform/byte_sink.h"
#include "tree/glyphs.h"

namespace corvane {

// Prints the list that starts at `first` and every descendant, `nest` levels at most, with
// `glyphs`. Returns 0, or -1 after a message on `err`.
int print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, ByteSink& out,
                 ByteSink& err);

}  // namespace corvane
