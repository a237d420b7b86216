// The names in the call list of the definition being read, for the test whether a call
// line repeats one of them. A short list is searched from its head; once a list grows
// long, its names also go into a hash set, so that a body with thousands of distinct calls
// is not searched from the head for every call line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"

namespace corvane {

class CallListNames {
 public:
  // Lists up to this long are searched from the head.
  static constexpr std::size_t kLinearLength = 16;

  // Forgets the names: the next list starts empty. Never fails.
  void clear();

  // Returns true when the list that starts at `head`, whose calls were all passed to add(),
  // holds a call named `name`. Never fails.
  bool contains(const NameNode* head, std::string_view name) const;

  // Records `call`, just appended to the list that starts at `head`. Throws std::bad_alloc
  // when the set can't grow.
  void add(const NameNode* head, const NameNode& call);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const NameNode* call = nullptr;
    std::uint32_t generation = 0;  // the slot is in use only when this is generation_
  };

  void insert(const NameNode& call);
  void grow();
  std::size_t free_slot(std::uint64_t hash) const;  // the first slot not in use from hash's home

  std::size_t length_ = 0;        // calls in the list
  std::vector<Slot> slots_;       // a power of two long, in use past kLinearLength
  std::size_t used_ = 0;          // slots in use
  std::uint32_t generation_ = 1;  // clear() starts a new one instead of wiping the slots
};

}  // namespace corvane
