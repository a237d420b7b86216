// Linking the call graph: every call bound to its definition, the roots chained.
#pragma once

#include <cstddef>
#include <string_view>

#include "corvane/table/def_table.h"
#include "corvane/table/name_node.h"

namespace corvane {

// Binds every call of `table` to the first definition of its name, marks the definitions
// so bound as called and chains the others, the roots, in slot order. A large table's
// calls are bound on up to `threads` threads, with the same outcome. Returns the first
// root, or null when there is none.
const NameNode* link_calls(DefTable& table, std::size_t threads = 1);

// Returns the first definition named `name` after clearing its `next`, so that it is
// printed alone; returns null when no definition has that name.
const NameNode* find_definition(DefTable& table, std::string_view name);

}  // namespace corvane
