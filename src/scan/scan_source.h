// The fixed sequence of passes that reduces a loaded source text to names and outermost
// braces: the one place that says which passes run and in what order.
#pragma once

#include "scan/source_text.h"

namespace corvane {

// Blanks comments and literals (with `c_switch` set, "//" does not start a comment), folds
// punctuation and filters the structure of `text`, in place and in that order. Cannot fail.
void scan_source(SourceText& text, bool c_switch);

}  // namespace corvane
