#include "graph/name_index.h"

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
  for (std::size_t k = 0; k < definitions.size(); ++k) {
    const std::string_view name = definitions[k]->name;
    const std::uint64_t hash = hash_name(name);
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
