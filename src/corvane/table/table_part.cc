/*
 * Makes definitions in an arena and keeps their addresses in creation order.
 */
#include "corvane/table/table_part.h"

namespace corvane {

NameNode& TablePart::add_definition(std::string_view name) {
  NameNode& node = definitions_.make(name, nullptr);
  order_.push_back(&node);
  return node;
}

}  // namespace corvane
