// The token primitives shared by the structure filter and the name extraction. A text is
// given with its terminating NUL as the last byte, positions are indexes into it, and no
// primitive moves past the first NUL.
#pragma once

#include <cstddef>
#include <span>

namespace corvane {

// Returns the first position at or after `p` whose byte is not a blank (0x20); the NUL
// stops it.
std::size_t skip_spaces(std::span<const char> text, std::size_t p);

// Returns the first position at or after `p` whose byte ends a token: a blank, '(', ')',
// ',', '{', '}' or NUL.
std::size_t scan_token(std::span<const char> text, std::size_t p);

// Blanks every byte from `start` up to, not including, `end`; does nothing unless `start`
// lies before `end`.
void blank_range(std::span<char> text, std::size_t start, std::size_t end);

}  // namespace corvane
