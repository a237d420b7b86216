#include "graph/call_list_names.h"

#include <algorithm>

#include "graph/name_hash.h"

namespace corvane {

void CallListNames::clear() {
  if (used_ != 0) {
    used_ = 0;
    if (++generation_ == 0) {  // after four billion long lists: wipe once, start again
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
  }
  length_ = 0;
}

bool CallListNames::contains(const NameNode* head, std::string_view name) const {
  if (length_ <= kLinearLength) {
    for (const NameNode* call = head; call != nullptr; call = call->next) {
      if (call->name == name) return true;
    }
    return false;
  }
  const std::uint64_t hash = hash_name(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.generation != generation_) return false;
    if (slot.hash == hash && slot.call->name == name) return true;
  }
}

void CallListNames::add(const NameNode* head, const NameNode& call) {
  ++length_;
  if (length_ <= kLinearLength) return;
  if (length_ == kLinearLength + 1) {
    // The list has just grown long: its names so far go into the set.
    for (const NameNode* node = head; node != nullptr; node = node->next) insert(*node);
  } else {
    insert(call);
  }
}

void CallListNames::insert(const NameNode& call) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_name(call.name);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].generation == generation_) i = (i + 1) & mask;
  slots_[i] = {hash, &call, generation_};
  ++used_;
}

void CallListNames::grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.generation != generation_) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].generation == generation_) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace corvane
