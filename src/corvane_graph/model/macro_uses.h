// A macro's name taken as a question: the functions whose bodies use the macro (calls or
// references its expansion made), what its calls bind to, and where it is defined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/include_graph.h"

namespace corvane {

struct MacroUses {
  NameId name = kNoId;
  // Its definitions, indexes in CallGraph::macros: those some user sees, the most users
  // first (ties in input order); all of them when no include graph tells.
  std::vector<std::uint32_t> definitions;
  std::vector<FunctionId> users;     // ascending
  std::vector<std::uint32_t> calls;  // beside users: the names its expansion made there
  // What it expands to: the definitions its direct calls bind to, in order of first call,
  // those made in more than half of its users (a call written in an argument is marked as
  // the macro's too, but it comes in few of them).
  std::vector<FunctionId> targets;
  std::vector<UndefinedId> undefined;  // the undefined names it calls, the same
  std::vector<FunctionId> functions;   // the definitions of a function of the same name
  std::size_t function_callers = 0;    // the callers of those, summed
  [[nodiscard]] bool found() const { return !users.empty(); }
  // Returns true when the macro answers for its name before the functions of that name:
  // more functions use it than call them.
  [[nodiscard]] bool leads() const { return found() && users.size() > function_callers; }
};

// Returns false when the graph tells, without reading its calls, that no expansion of the
// macro `name` made a call or a reference (macro_uses would find none); true otherwise.
[[nodiscard]] bool may_have_uses(const CallGraph& graph, std::string_view name);

// Returns the uses of the macro `name`; found() is false when no expansion of it made a
// call or a reference in a body. The direct calls that `folded` (by call in
// CallGraph::callees, when not empty) marks, a macro's insides, are targets only when no
// other call is.
// `includes` tells which definitions a user sees (in its own file or one it includes).
[[nodiscard]] MacroUses macro_uses(const CallGraph& graph, std::string_view name,
                                   const IncludeGraph* includes, std::span<const char> folded = {});

}  // namespace corvane
