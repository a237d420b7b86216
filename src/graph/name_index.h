// An index of the definitions of a table by name, built once in slot order: a lookup finds
// the same definition as a walk from the first slot that stops at the first equal name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graph/name_node.h"

namespace corvane {

class NameIndex {
 public:
  // Returns the index of `definitions`, holding for each name the first definition in the
  // span that bears it. Throws std::bad_alloc when it can't be allocated.
  explicit NameIndex(std::span<NameNode* const> definitions);

  // Returns the first definition named `name`, or null when none bears it. Never fails.
  NameNode* find(std::string_view name) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    NameNode* definition = nullptr;  // null: the slot is free
  };

  std::vector<Slot> slots_;  // open addressing with linear probing; a power of two long
  std::size_t mask_ = 0;
};

}  // namespace corvane
