// The definition table: one slot per definition line of the intermediate file, in file
// order, and the storage of every node of the call graph.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"
#include "corvane/table/node_arena.h"
#include "corvane/table/table_part.h"

namespace corvane {

class DefTable {
 public:
  // Returns a table of `count` empty slots (none when `count` is below 1); throws
  // std::bad_alloc when they can't be allocated.
  explicit DefTable(int count);

  DefTable(const DefTable&) = delete;
  DefTable& operator=(const DefTable&) = delete;

  // Returns the filled slots in file order: the walk over the table, which ends at the
  // count or at the first empty slot. Never fails.
  std::span<NameNode* const> definitions() { return {slots_.data(), filled_}; }

  // Returns true when every slot holds a definition. Never fails.
  bool full() const { return filled_ == slots_.size(); }

  // Returns a new definition named `name` (cut to kMaxName bytes) in the next empty slot,
  // with no calls; the table must not be full. Throws std::bad_alloc when memory runs out.
  NameNode& add_definition(std::string_view name);

  // Returns a new call node named `name` (cut to kMaxName bytes) with `children` MARK, not
  // yet in any list; throws std::bad_alloc when memory runs out.
  NameNode& add_call(std::string_view name) { return calls_.front().make(name, MARK); }

  // Takes the nodes of `part`, read after every node already in the table: its definitions
  // go into the next empty slots, in order, and there must be room for them. Throws
  // std::bad_alloc when memory runs out; the table is then as before.
  void append(TablePart&& part);

  // Returns the number of call nodes. Never fails.
  std::size_t call_count() const;

  // Calls `visit` with every call node, in the order they were added: each call list in
  // list order, the lists in slot order.
  template <typename Visit>
  void for_each_call(Visit&& visit) {
    for (NodeArena& calls : calls_) calls.for_each(visit);
  }

  // Calls `visit` with the call nodes of part `part` (below `parts`): the parts split the
  // calls, in the order above, into `parts` runs of about the same length, so that every
  // call lies in exactly one part.
  template <typename Visit>
  void for_each_call_of_part(std::size_t part, std::size_t parts, Visit&& visit) {
    std::size_t chunks = 0;
    for (const NodeArena& calls : calls_) chunks += calls.chunk_count();
    const std::size_t first = chunks * part / parts;
    const std::size_t last = chunks * (part + 1) / parts;
    std::size_t before = 0;  // the chunks of the arenas before `calls`
    for (NodeArena& calls : calls_) {
      const std::size_t own = calls.chunk_count();
      if (before + own > first && before < last) {
        calls.for_each_of_chunks(std::max(first, before) - before,
                                 std::min(last, before + own) - before, visit);
      }
      before += own;
    }
  }

 private:
  std::vector<NameNode*> slots_;  // one per definition line, null past the last definition
  std::size_t filled_ = 0;
  // The first of each was made with the table; the others were taken from parts, in order.
  std::vector<NodeArena> definitions_;
  std::vector<NodeArena> calls_;
};

}  // namespace corvane
