#include "graph/link.h"

#include <new>
#include <optional>

#include "graph/name_index.h"

namespace corvane {
namespace {

// Returns the first definition of `table` named `name`, or null when there is none.
NameNode* first_definition(DefTable& table, std::string_view name) {
  for (NameNode* const definition : table.definitions()) {
    if (definition->name == name) return definition;
  }
  return nullptr;
}

// Binds `call` to `callee`, the first definition of its name, when there is one.
void bind(NameNode& call, NameNode* callee) {
  if (callee == nullptr) return;
  call.children = callee->children;
  callee->next = MARK;
}

}  // namespace

const NameNode* link_calls(DefTable& table) {
  // Every call node belongs to exactly one call list, so visiting them all binds every
  // list; the outcome does not depend on the order, as each call binds to the first
  // definition of its name. The index finds that definition at once; should it not fit in
  // memory, the walk from the first slot finds the same one.
  std::optional<NameIndex> index;
  try {
    index.emplace(table.definitions());
  } catch (const std::bad_alloc&) {
    index.reset();
  }
  if (index) {
    table.for_each_call([&index](NameNode& call) { bind(call, index->find(call.name)); });
  } else {
    table.for_each_call(
        [&table](NameNode& call) { bind(call, first_definition(table, call.name)); });
  }

  NameNode* head = nullptr;
  NameNode* tail = nullptr;
  for (NameNode* const definition : table.definitions()) {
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

const NameNode* find_definition(DefTable& table, std::string_view name) {
  NameNode* const definition = first_definition(table, name);
  if (definition != nullptr) definition->next = nullptr;
  return definition;
}

}  // namespace corvane
