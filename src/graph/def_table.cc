#include "graph/def_table.h"

#include <cassert>

namespace corvane {

DefTable::DefTable(int count) : slots_(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr) {}

NameNode& DefTable::add_definition(std::string_view name) {
  assert(!full() && "a definition line too many is refused before it is added");
  NameNode& node = definitions_.make(name, nullptr);
  slots_[filled_++] = &node;
  return node;
}

}  // namespace corvane
