// An index of the definitions of a table by name, built once in slot order: a lookup finds
// the same definition as a walk from the first slot that stops at the first equal name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "corvane/table/name_hash.h"
#include "corvane/table/name_node.h"

namespace corvane {

class NameIndex {
 public:
  // Returns the index of `definitions`, whose names hold at most kMaxName bytes as a
  // table's do, holding for each name the first definition in the span that bears it; the
  // span and the names must outlive the index. A large index is built on up to `threads`
  // threads, with the same lookups. Throws std::bad_alloc when it can't be allocated.
  explicit NameIndex(std::span<NameNode* const> definitions, std::size_t threads = 1);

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
  // Made empty by clearing its bytes: a large index is cleared a region per thread.
  struct Slot {
    const char* name;     // the definition's name bytes
    std::uint32_t check;  // the high bits of the name's hash and its length
    std::uint32_t place;  // the definition's place in the span plus one; 0: free
  };

  // Inserts the definitions in slot order, one thread alone.
  void insert_all();

  // Inserts, in slot order, the definitions whose names have `hashes` and whose home slots
  // lie in [begin, end), each at the first free slot before `end` (the table's end: before
  // the probe wraps round); returns the places of those that found none there, in order.
  std::vector<std::size_t> insert_homed(std::span<const std::uint64_t> hashes, std::size_t begin,
                                        std::size_t end);

  // Inserts the definition at `place`, whose name has `hash`, unless its name is held;
  // `stop_at` ends the probe before it (SIZE_MAX: no end).
  // Returns false when the probe reached `stop_at`.
  bool insert(std::size_t place, std::uint64_t hash, std::size_t stop_at);

  // Returns what a slot holds in `check` for a name of `length` bytes and hash `hash`.
  static std::uint32_t check_of(std::uint64_t hash, std::size_t length) {
    return static_cast<std::uint32_t>((hash >> 40) << 8) | static_cast<std::uint32_t>(length);
  }

  std::span<NameNode* const> definitions_;
  std::unique_ptr<Slot[]> slots_;  // open addressing with linear probing; mask_ + 1 long
  std::size_t mask_ = 0;
};

}  // namespace corvane
