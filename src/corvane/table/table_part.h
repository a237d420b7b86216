// The nodes read from one stretch of the intermediate file, made on one thread apart from
// the other stretches, until the table takes them in file order.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"
#include "corvane/table/node_arena.h"

namespace corvane {

class TablePart {
 public:
  TablePart() = default;
  TablePart(TablePart&&) noexcept = default;
  TablePart& operator=(TablePart&&) noexcept = default;
  TablePart(const TablePart&) = delete;
  TablePart& operator=(const TablePart&) = delete;
  ~TablePart() = default;

  // Returns a new definition named `name` (cut to kMaxName bytes) with no calls, after
  // those made before. Throws std::bad_alloc when memory runs out.
  NameNode& add_definition(std::string_view name);

  // Returns a new call node named `name` (cut to kMaxName bytes) with `children` MARK, not
  // yet in any list; throws std::bad_alloc when memory runs out.
  NameNode& add_call(std::string_view name) { return calls_.make(name, MARK); }

  // Returns the definitions made, in the order they were made. Never fails.
  [[nodiscard]] std::span<NameNode* const> definitions() const { return order_; }

 private:
  friend class DefTable;

  NodeArena definitions_;
  NodeArena calls_;
  std::vector<NameNode*> order_;  // the definitions, in the order they were made
};

}  // namespace corvane
