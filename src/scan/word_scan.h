// Word-at-a-time byte tests: eight bytes of a text are loaded as one number and tested
// together, so that the passes cross long runs of ordinary bytes quickly.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::word_scan {

inline constexpr std::size_t kWordSize = 8;
inline constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Returns the eight bytes at `p` as one number.
inline std::uint64_t load(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, kWordSize);
  return w;
}

// Returns a word whose eight bytes are all `c`.
inline constexpr std::uint64_t broadcast(char c) {
  return kLowBits * static_cast<unsigned char>(c);
}

// Returns a mask with the high bit set in every byte of `w` that equals `c`, and nothing
// else set (no false hits from borrows).
inline std::uint64_t equal_bytes(std::uint64_t w, char c) {
  const std::uint64_t x = w ^ broadcast(c);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// Returns the position within the word of the first byte in memory order that has a bit of
// `mask` set; `mask` must not be 0.
inline std::size_t first_marked(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

}  // namespace corvane::word_scan
