#include "graph/name_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace corvane {
namespace {

// Returns a power of two at least twice `entries`, so that probe runs stay short.
std::size_t slot_count(std::size_t entries) {
  std::size_t n = 16;
  while (n < 2 * entries) n *= 2;
  return n;
}

}  // namespace

NameIndex::NameIndex(std::span<NameNode* const> definitions)
    : definitions_(definitions), slots_(slot_count(definitions.size())), mask_(slots_.size() - 1) {
  static_assert(kMaxName < 256, "a name's length fits in the low byte of a slot's check");
  if (definitions.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // The definitions are inserted in slot order; the home slot of each is fetched a few
  // insertions ahead, as most of them miss the caches.
  constexpr std::size_t kAhead = 16;
  std::array<std::uint64_t, kAhead> hashes{};
  const std::size_t n = definitions.size();
  for (std::size_t k = 0; k < std::min(n, kAhead); ++k) {
    hashes[k] = hash_name(definitions[k]->name);
    prefetch(hashes[k]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::string_view name = definitions[k]->name;
    const std::uint64_t hash = hashes[k % kAhead];
    if (k + kAhead < n) {
      hashes[k % kAhead] = hash_name(definitions[k + kAhead]->name);
      prefetch(hashes[k % kAhead]);
    }
    const std::uint32_t check = check_of(hash, name.size());
    // A later definition of a name already held never replaces the first.
    Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
      const Slot& probed = slots_[i];
      return probed.place == 0 ||
             (probed.check == check && std::memcmp(probed.name, name.data(), name.size()) == 0);
    })];
    if (slot.place == 0) slot = {name.data(), check, static_cast<std::uint32_t>(k + 1)};
  }
}

NameNode* NameIndex::find(std::string_view name, std::uint64_t hash) const {
  if (name.size() > kMaxName) return nullptr;  // no definition's name is that long
  const std::uint32_t check = check_of(hash, name.size());
  const Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
    const Slot& probed = slots_[i];
    return probed.place == 0 ||
           (probed.check == check && std::memcmp(probed.name, name.data(), name.size()) == 0);
  })];
  return slot.place == 0 ? nullptr : definitions_[slot.place - 1];
}

}  // namespace corvane
