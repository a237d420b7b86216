// The third pass over a source text: everything becomes blank except the names before
// parameter lists at the outermost level, the outermost braces and, inside them, the names
// followed by '('. Declarations (a name, its parenthesis groups and a comma) go whole.
#pragma once

#include <cstddef>
#include <span>

#include "scan/source_text.h"

namespace corvane {

// Filters `text` in place, writing only blanks. Cannot fail.
void filter_structure(SourceText& text);

// Walks the parenthesis groups that start at the '(' at `open`, which follows the token that
// starts at `token` (after blanks), in `text` (given with its terminating NUL as the last
// byte), blanking what lies inside them. Returns the position after the comma when a comma
// follows the groups (the token, the groups and the comma are then blank), the end of the
// text when the groups run to it (everything from `token` on is then blank), and `open`
// otherwise (the token stays).
std::size_t consume_paren_groups(std::span<char> text, std::size_t token, std::size_t open);

}  // namespace corvane
