// Test helper: corvane-graph's choice of the definition a call binds to, written the plain
// way, as the measure of GraphBuilder's binding, which makes the same choice in one pass.
#pragma once

#include "corvane_graph/model/call_graph.h"

namespace corvane::reference {

// Returns the definition that a call of `name` from the body of `caller` binds to: the
// first definition of `name` in the caller's own file, else the first in input order;
// kNoId when no input defines it. Looks at every definition of the graph.
inline FunctionId bound_definition(const CallGraph& graph, FunctionId caller, NameId name) {
  const FileId file = graph.functions[caller].file;
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    if (graph.functions[f].name == name && graph.functions[f].file == file) return f;
  }
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    if (graph.functions[f].name == name) return f;
  }
  return kNoId;
}

}  // namespace corvane::reference
