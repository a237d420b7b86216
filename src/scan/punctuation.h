// The second pass over a source text: punctuators other than parentheses and braces become
// commas, tabs and line ends become blanks, and preprocessor lines are blanked whole.
#pragma once

#include <cstddef>
#include <span>

#include "scan/source_text.h"

namespace corvane {

// Folds and blanks `text` in place, making it one line. Cannot fail.
void fold_punctuation(SourceText& text);

// Blanks the preprocessor line whose `#` stands at `p` in `text` (given with its terminating
// NUL as the last byte), through its line feed. Returns the position after that line feed,
// or the position of the first NUL when no line feed follows.
std::size_t blank_directive_line(std::span<char> text, std::size_t p);

}  // namespace corvane
