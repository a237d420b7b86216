/*
 * Fills the slots in file order, either one definition at a time or by taking over a whole part
 * read elsewhere. Slots point into the arenas, which own the nodes.
 */
#include "corvane/table/def_table.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace corvane {

// Starts with one arena of each kind, because adding single nodes uses front().
DefTable::DefTable(int count)
    : slots_(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr),
      definitions_(1),
      calls_(1) {}

NameNode& DefTable::add_definition(std::string_view name) {
  assert(!full() && "a definition line too many is refused before it is added");
  NameNode& node = definitions_.front().make(name, nullptr);
  slots_[filled_++] = &node;
  return node;
}

void DefTable::append(TablePart&& part) {
  const std::span<NameNode* const> added = part.definitions();
  assert(added.size() <= slots_.size() - filled_ && "there is a slot for every definition");
  // Both reservations come before any change, so running out of memory leaves table and part
  // untouched.
  definitions_.reserve(definitions_.size() + 1);
  calls_.reserve(calls_.size() + 1);
  // Nothing below can fail: the arenas are moved, and their nodes stay where they are.
  std::copy(added.begin(), added.end(), slots_.begin() + static_cast<std::ptrdiff_t>(filled_));
  filled_ += added.size();
  definitions_.push_back(std::move(part.definitions_));
  calls_.push_back(std::move(part.calls_));
  // The slots now hold these pointers, so the part must stop listing them.
  part.order_.clear();
}

std::size_t DefTable::call_count() const {
  std::size_t n = 0;
  for (const NodeArena& calls : calls_) n += calls.size();
  return n;
}

}  // namespace corvane
