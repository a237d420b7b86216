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
  // span that bears it; the span must outlive the index. Throws std::bad_alloc when it
  // can't be allocated.
  explicit NameIndex(std::span<NameNode* const> definitions);

  // Returns the first definition named `name`, or null when none bears it. Never fails.
  NameNode* find(std::string_view name) const;

 private:
  // Eight bytes a slot, so that the table is small for the caches: the high half of the
  // name's hash, and the place of the definition in the span plus one (0: the slot is free).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t place = 0;
  };

  std::span<NameNode* const> definitions_;
  std::vector<Slot> slots_;  // open addressing with linear probing; a power of two long
  std::size_t mask_ = 0;
};

}  // namespace corvane
