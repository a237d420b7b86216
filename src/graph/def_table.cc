#include "graph/def_table.h"

namespace corvane {

DefTable::DefTable(int count) : slots_(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr) {}

NameNode& DefTable::add_definition(std::string_view name) {
  NameNode& node = definitions_.make(name, nullptr);
  slots_[filled_++] = &node;
  return node;
}

}  // namespace corvane
