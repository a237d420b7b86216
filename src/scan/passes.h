// The three in-place passes over a SourceText, run in this order.
#pragma once

#include "scan/source_text.h"

namespace corvane {

// Blanks comments (line comments only when `c_switch` is off), literals and line splices.
void blank_comments_and_literals(SourceText& text, bool c_switch);

// Folds punctuators to commas, tabs and line ends to blanks, and blanks directive lines.
void fold_punctuation(SourceText& text);

// Blanks everything but definition names, called names and the outermost braces.
void filter_structure(SourceText& text);

}  // namespace corvane
