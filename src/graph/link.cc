#include "graph/link.h"

namespace corvane {
namespace {

// Returns the first definition of `table` named `name`, or null when there is none.
NameNode* first_definition(DefTable& table, std::string_view name) {
  for (NameNode* const definition : table.definitions()) {
    if (definition->name == name) return definition;
  }
  return nullptr;
}

}  // namespace

const NameNode* link_calls(DefTable* table) {
  if (table == nullptr) return nullptr;

  // Every call node belongs to exactly one call list, so visiting them all binds every
  // list; the outcome does not depend on the order, as each search starts at the first slot.
  table->for_each_call([table](NameNode& call) {
    if (NameNode* const callee = first_definition(*table, call.name)) {
      call.children = callee->children;
      callee->next = MARK;
    }
  });

  NameNode* head = nullptr;
  NameNode* tail = nullptr;
  for (NameNode* const definition : table->definitions()) {
    if (definition->next == MARK) continue;
    if (tail == nullptr) {
      head = definition;
    } else {
      tail->next = definition;
    }
    tail = definition;
  }
  return head;
}

const NameNode* find_definition(DefTable* table, std::string_view name) {
  if (table == nullptr) return nullptr;
  NameNode* const definition = first_definition(*table, name);
  if (definition != nullptr) definition->next = nullptr;
  return definition;
}

}  // namespace corvane
