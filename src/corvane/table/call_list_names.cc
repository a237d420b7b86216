/*
 * Answers whether a call list already holds a name, by walking the list while it is short and by
 * probing an open-addressing hash set once it is long. The set stores pointers to the caller's
 * nodes, so these must stay in place until clear().
 */
#include "corvane/table/call_list_names.h"

#include <algorithm>

#include "corvane/table/name_hash.h"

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
  // The probe stops at the name or at a free slot, and the generation tells which; insert() keeps
  // free slots available, so it ends.
  const Slot& slot = slots_[probe_slots(hash, slots_.size() - 1, [&](std::size_t i) {
    const Slot& probed = slots_[i];
    return probed.generation != generation_ || (probed.hash == hash && probed.call->name == name);
  })];
  return slot.generation == generation_;
}

void CallListNames::add(const NameNode* head, const NameNode& call) {
  ++length_;
  if (length_ <= kLinearLength) return;
  // At the 17th call the walk from `head` already includes `call`, so it is not inserted
  // separately.
  if (length_ == kLinearLength + 1) {
    // The list has just grown long: its names so far go into the set.
    for (const NameNode* node = head; node != nullptr; node = node->next) insert(*node);
  } else {
    insert(call);
  }
}

void CallListNames::insert(const NameNode& call) {
  // Keeps the set at most half full: 64 slots take 32 names, and the 33rd doubles them first.
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_name(call.name);
  slots_[free_slot(hash)] = {hash, &call, generation_};
  ++used_;
}

std::size_t CallListNames::free_slot(std::uint64_t hash) const {
  return probe_slots(hash, slots_.size() - 1,
                     [this](std::size_t i) { return slots_[i].generation != generation_; });
}

void CallListNames::grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
  old.swap(slots_);
  for (const Slot& slot : old) {
    // Slots of earlier lists are dropped here, and the stored hash saves hashing names again.
    if (slot.generation == generation_) slots_[free_slot(slot.hash)] = slot;
  }
}

}  // namespace corvane
