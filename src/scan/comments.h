// The first pass over a source text: comments, string and character literals and line
// splices become blanks, byte for byte, so that nothing inside them looks like code.
// Each construct function takes the live text, whose last byte is its first NUL, and the
// position where the construct starts, and returns the position after it, or the position
// of that NUL when the construct runs to the end of the text.
#pragma once

#include <cstddef>
#include <span>

#include "scan/source_text.h"

namespace corvane {

// Blanks every comment, literal and line splice of `text` in place; with `c_switch` set,
// `//` does not start a comment. Cannot fail.
void blank_comments_and_literals(SourceText& text, bool c_switch);

// Blanks the block comment whose `/*` starts at `p`, through the first `*/` after it.
// Returns the position after the comment.
std::size_t blank_block_comment(std::span<char> text, std::size_t p);

// Blanks the line comment whose `//` starts at `p`, through the line feed that ends it.
// Returns the position after the comment.
std::size_t blank_line_comment(std::span<char> text, std::size_t p);

// Blanks the literal whose opening `quote` (a double quote or an apostrophe) stands at `p`,
// through the next unescaped `quote`; a backslash or a Shift_JIS lead byte takes the byte
// after it along. Returns the position after the literal.
std::size_t blank_literal(std::span<char> text, std::size_t p, char quote);

}  // namespace corvane
