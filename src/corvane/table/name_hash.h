// A fast hash of the short names of the call graph, and the one probe loop of the two
// open-addressing tables that look names up with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane {

namespace name_hash_detail {

// Returns the `n` bytes at `p` (1 to 8 of them) as one number.
inline std::uint64_t load_bytes(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  if (n >= 4) {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);  // overlaps `lo` unless n is 8
    w = (std::uint64_t{hi} << 32) | lo;
  } else {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    w = (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1);
  }
  return w;
}

inline std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace name_hash_detail

// Returns a 64-bit hash of the bytes of `name`; equal names give equal hashes. Never fails.
inline std::uint64_t hash_name(std::string_view name) {
  using name_hash_detail::load_bytes;
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  const char* p = name.data();
  std::size_t n = name.size();
  std::uint64_t h = n * kMultiplier;
  while (n > 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMultiplier;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) h ^= load_bytes(p, n);
  return name_hash_detail::mix(h);
}

// Returns the first slot index `i` of an open-addressing table of `mask` + 1 slots (a power
// of two) for which `stop(i)` holds, probing linearly from the home slot of `hash`. The
// table must hold such a slot (a free one, as it is never full), or this never returns.
template <typename Stop>
std::size_t probe_slots(std::uint64_t hash, std::size_t mask, Stop&& stop) {
  std::size_t i = hash & mask;
  while (!stop(i)) i = (i + 1) & mask;
  return i;
}

}  // namespace corvane
