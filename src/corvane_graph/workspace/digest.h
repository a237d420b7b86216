// A 64-bit FNV-1a digest: quick, and enough to tell whether bytes changed or to name a file
// after them; no defence against bytes made to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

inline constexpr std::uint64_t kDigestStart = 14695981039346656037U;

// Returns the digest of `bytes`, continued from `hash` (kDigestStart for a new one).
[[nodiscard]] constexpr std::uint64_t digest_bytes(std::string_view bytes,
                                                   std::uint64_t hash = kDigestStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
  return hash;
}

}  // namespace corvane
