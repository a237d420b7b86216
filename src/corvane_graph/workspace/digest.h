// A 64-bit FNV-1a digest: quick, and enough to tell whether bytes changed or to name a file
// after them; no defence against bytes made to collide.
#pragma once

#include <algorithm>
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
// changes it. `after` is given each piece of a stretch once it is digested.
inline constexpr std::size_t kDigestStretch = std::size_t{16} << 20;

namespace digest_detail {

[[nodiscard]] inline std::uint64_t step(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 1099511628211U;
  return hash ^ (hash >> 29);
}

}  // namespace digest_detail

// Returns the digest of one stretch (at most kDigestStretch bytes) of digest_words, giving
// `after` each piece of it once digested (a megabyte, the last piece less).
inline constexpr std::size_t kDigestPiece = std::size_t{1} << 20;

template <typename After>
[[nodiscard]] std::uint64_t digest_stretch(std::string_view stretch, After after) {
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
  std::uint64_t lanes[4] = {kDigestStart, kDigestStart + 1, kDigestStart + 2, kDigestStart + 3};
  std::size_t at = 0;
  std::size_t piece = 0;  // where the piece not yet given to `after` begins
  for (; at + 32 <= stretch.size(); at += 32) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      lanes[lane] = digest_detail::step(lanes[lane], word_at(stretch.data() + at + 8 * lane));
    }
    if (at + 32 - piece == kDigestPiece) {
      after(stretch.substr(piece, kDigestPiece));
      piece = at + 32;
    }
  }
  std::uint64_t hash = lanes[0];
  for (std::size_t lane = 1; lane < 4; ++lane) hash = digest_detail::step(hash, lanes[lane]);
  hash = digest_bytes(stretch.substr(at), hash);
  after(stretch.substr(piece));
  return hash;
}

[[nodiscard]] inline std::uint64_t digest_stretch(std::string_view stretch) {
  return digest_stretch(stretch, [](std::string_view) {});
}

// Returns the digest_words of `size` bytes from the digests of their stretches, given in
// turn to `sum` = digest_words_start(size).
[[nodiscard]] inline std::uint64_t digest_words_start(std::size_t size) {
  return kDigestStart ^ size;
}
[[nodiscard]] inline std::uint64_t digest_words_add(std::uint64_t sum, std::uint64_t stretch) {
  return digest_detail::step(sum, stretch);
}

// Returns the number of stretches digest_words takes `size` bytes in (one when empty).
[[nodiscard]] inline std::size_t digest_stretches(std::size_t size) {
  return size == 0 ? 1 : (size + kDigestStretch - 1) / kDigestStretch;
}

template <typename After>
[[nodiscard]] std::uint64_t digest_words(std::string_view bytes, After after) {
  std::uint64_t sum = digest_words_start(bytes.size());
  for (std::size_t i = 0; i < digest_stretches(bytes.size()); ++i) {
    const std::string_view stretch =
        bytes.substr(std::min(bytes.size(), i * kDigestStretch), kDigestStretch);
    sum = digest_words_add(sum, digest_stretch(stretch, after));
  }
  return sum;
}

// The same, without a word after each stretch.
[[nodiscard]] inline std::uint64_t digest_words(std::string_view bytes) {
  return digest_words(bytes, [](std::string_view) {});
}

}  // namespace corvane
