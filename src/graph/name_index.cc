#include "graph/name_index.h"

#include <limits>
#include <new>

#include "graph/name_hash.h"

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
  if (definitions.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  for (std::size_t k = 0; k < definitions.size(); ++k) {
    const std::string_view name = definitions[k]->name;
    const std::uint64_t hash = hash_name(name);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // A later definition of a name already held never replaces the first.
    Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
      const Slot& probed = slots_[i];
      return probed.place == 0 ||
             (probed.hash == tag && definitions[probed.place - 1]->name == name);
    })];
    if (slot.place == 0) slot = {tag, static_cast<std::uint32_t>(k + 1)};
  }
}

NameNode* NameIndex::find(std::string_view name) const {
  const std::uint64_t hash = hash_name(name);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
    const Slot& probed = slots_[i];
    return probed.place == 0 ||
           (probed.hash == tag && definitions_[probed.place - 1]->name == name);
  })];
  return slot.place == 0 ? nullptr : definitions_[slot.place - 1];
}

}  // namespace corvane
