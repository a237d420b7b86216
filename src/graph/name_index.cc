#include "graph/name_index.h"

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
    : slots_(slot_count(definitions.size())), mask_(slots_.size() - 1) {
  for (NameNode* const definition : definitions) {
    const std::uint64_t hash = hash_name(definition->name);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.definition == nullptr) {
        slot = {hash, definition};
        break;
      }
      // A later definition of a name already held never replaces the first.
      if (slot.hash == hash && slot.definition->name == definition->name) break;
    }
  }
}

NameNode* NameIndex::find(std::string_view name) const {
  const std::uint64_t hash = hash_name(name);
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.definition == nullptr) return nullptr;
    if (slot.hash == hash && slot.definition->name == name) return slot.definition;
  }
}

}  // namespace corvane
