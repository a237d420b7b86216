// A 64-bit FNV-1a digest: quick, and enough to tell whether bytes changed or to name a file
// after them; no defence against bytes made to collide.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

inline constexpr std::uint64_t kDigestStart = 14695981039346656037U;

// Returns the digest of `bytes`, continued from `hash` (kDigestStart for a new one).
[[nodiscard]] constexpr std::uint64_t digest_bytes(std::string_view bytes,
                                                   std::uint64_t hash = kDigestStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
  return hash;
}

// Returns a digest of `bytes` taken eight bytes at a time (a little-endian word each, the
// last bytes alone): as quick as reading them, for large parts of a saved index. Any one
// changed byte changes it. Continued from `hash`, it digests bytes that follow others of a
// length divisible by eight.
[[nodiscard]] inline std::uint64_t digest_words(std::string_view bytes, std::uint64_t hash) {
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    if constexpr (std::endian::native == std::endian::big) {
      std::uint64_t swapped = 0;
      for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFFU);
      word = swapped;
    }
    hash = (hash ^ word) * 1099511628211U;
    hash ^= hash >> 29;
  }
  return digest_bytes(bytes.substr(at), hash);
}

// The same, of `bytes` alone.
[[nodiscard]] inline std::uint64_t digest_words(std::string_view bytes) {
  return digest_words(bytes, kDigestStart ^ bytes.size());
}

}  // namespace corvane
