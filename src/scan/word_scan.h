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

// Returns the position within the word of the first byte in memory order that is not 0 in
// `mask`; `mask` must not be 0.
inline std::size_t first_nonzero_byte(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

}  // namespace corvane::word_scan
