// The token primitives shared by the structure filter and the name extraction. A text is
// given with its terminating NUL as the last byte, positions are indexes into it, and no
// primitive moves past the first NUL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "scan/blank_range.h"
#include "scan/word_scan.h"

namespace corvane {

namespace token_detail {

constexpr std::array<bool, 256> make_token_ends() {
  std::array<bool, 256> ends{};
  for (const char c : {' ', '(', ')', ',', '{', '}', '\0'})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}

inline constexpr std::array<bool, 256> kTokenEnds = make_token_ends();

// Returns the first position at or after `p` whose byte is not a blank, for a `p` inside a
// run of blanks: whole words of blanks first; the terminator, the text's last byte, ends
// every run.
inline std::size_t skip_space_run(std::span<const char> text, std::size_t p) {
  constexpr std::uint64_t kBlanks = word_scan::broadcast(' ');
  while (p + word_scan::kWordSize <= text.size()) {
    const std::uint64_t other = word_scan::load(text.data() + p) ^ kBlanks;
    if (other != 0) return p + word_scan::first_nonzero_byte(other);
    p += word_scan::kWordSize;
  }
  while (text[p] == ' ') ++p;
  return p;
}

}  // namespace token_detail

// Returns true when `c` ends a token: a blank, '(', ')', ',', '{', '}' or NUL.
constexpr bool is_token_end(char c) {
  return token_detail::kTokenEnds[static_cast<unsigned char>(c)];
}

// Returns the first position at or after `p` whose byte is not a blank (0x20); the NUL
// stops it.
inline std::size_t skip_spaces(std::span<const char> text, std::size_t p) {
  if (text[p] != ' ') return p;
  if (text[p + 1] != ' ') return p + 1;
  return token_detail::skip_space_run(text, p + 2);
}

// Returns the first position at or after `p` whose byte ends a token: a blank, '(', ')',
// ',', '{', '}' or NUL.
inline std::size_t scan_token(std::span<const char> text, std::size_t p) {
  while (!is_token_end(text[p])) ++p;
  return p;
}

}  // namespace corvane
