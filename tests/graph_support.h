// Builds call graphs from C source texts for the tests of corvane-graph's modules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/call_graph.h"
#include "model/graph_builder.h"
#include "model/source_file.h"

namespace corvane::testing {

// Returns the graph of the files (path, text), scanned in order.
inline CallGraph graph_of(const std::vector<std::pair<std::string, std::string>>& files,
                          bool c_switch = false) {
  GraphBuilder builder;
  for (const auto& [path, text] : files) scan_into(builder, path, text, c_switch);
  return builder.finish();
}

// Returns the names of `ids`, joined by blanks.
inline std::string names_of(const CallGraph& graph, const std::vector<FunctionId>& ids) {
  std::string out;
  for (const FunctionId f : ids) out += (out.empty() ? "" : " ") + std::string(graph.name_of(f));
  return out;
}

}  // namespace corvane::testing
