// An index of the definitions of a table by name, built once in slot order: a lookup finds
// the same definition as a walk from the first slot that stops at the first equal name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graph/name_hash.h"
#include "graph/name_node.h"

namespace corvane {

class NameIndex {
 public:
  // Returns the index of `definitions`, whose names hold at most kMaxName bytes as a
  // table's do, holding for each name the first definition in the span that bears it; the
  // span and the names must outlive the index. Throws
  // std::bad_alloc when it can't be allocated.
  explicit NameIndex(std::span<NameNode* const> definitions);

  // Returns the first definition named `name`, or null when none bears it. Never fails.
  NameNode* find(std::string_view name) const { return find(name, hash_name(name)); }

  // The same, given `hash`, the hash_name of `name`. Never fails.
  NameNode* find(std::string_view name, std::uint64_t hash) const;

  // Asks the processor to fetch the slot where a lookup of a name of `hash` starts, so that
  // a lookup issued some time later does not wait for memory. Never fails.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

 private:
  // Sixteen bytes a slot, four to a cache line: a lookup compares the name's bytes
  // without going through its definition node, which it reads only once found.
  struct Slot {
    const char* name = nullptr;  // the definition's name bytes
    std::uint32_t check = 0;     // the high bits of the name's hash and its length
    std::uint32_t place = 0;     // the definition's place in the span plus one; 0: free
  };

  // Returns what a slot holds in `check` for a name of `length` bytes and hash `hash`.
  static std::uint32_t check_of(std::uint64_t hash, std::size_t length) {
    return static_cast<std::uint32_t>((hash >> 40) << 8) | static_cast<std::uint32_t>(length);
  }

  std::span<NameNode* const> definitions_;
  std::vector<Slot> slots_;  // open addressing with linear probing; a power of two long
  std::size_t mask_ = 0;
};

}  // namespace corvane
