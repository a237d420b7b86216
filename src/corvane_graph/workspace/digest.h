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

// Returns a digest of `bytes` for large parts of a saved index, as quick as reading them:
// each stretch of kDigestStretch bytes digested in four lanes of little-endian words (the
// last bytes alone), the stretches' digests then digested in turn. Any one changed byte
// changes it. `after` is given each stretch once it is digested.
inline constexpr std::size_t kDigestStretch = std::size_t{16} << 20;

template <typename After>
[[nodiscard]] std::uint64_t digest_words(std::string_view bytes, After after) {
  const auto word_at = [](const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
      std::uint64_t swapped = 0;
      for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFFU);
      word = swapped;
    }
    return word;
  };
  const auto step = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 1099511628211U;
    return hash ^ (hash >> 29);
  };
  std::uint64_t sum = kDigestStart ^ bytes.size();
  for (std::size_t begin = 0; begin < bytes.size() || begin == 0; begin += kDigestStretch) {
    const std::string_view stretch = bytes.substr(begin, kDigestStretch);
    std::uint64_t lanes[4] = {kDigestStart, kDigestStart + 1, kDigestStart + 2, kDigestStart + 3};
    std::size_t at = 0;
    for (; at + 32 <= stretch.size(); at += 32) {
      for (std::size_t lane = 0; lane < 4; ++lane) {
        lanes[lane] = step(lanes[lane], word_at(stretch.data() + at + 8 * lane));
      }
    }
    std::uint64_t hash = lanes[0];
    for (std::size_t lane = 1; lane < 4; ++lane) hash = step(hash, lanes[lane]);
    hash = digest_bytes(stretch.substr(at), hash);
    sum = step(sum, hash);
    after(stretch);
    if (bytes.empty()) break;
  }
  return sum;
}

// The same, without a word after each stretch.
[[nodiscard]] inline std::uint64_t digest_words(std::string_view bytes) {
  return digest_words(bytes, [](std::string_view) {});
}

}  // namespace corvane
