#include "corvane_graph/model/call_graph.h"

#include <algorithm>
#include <optional>

namespace corvane {

std::size_t CallGraph::scanned_count() const {
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [](const GraphFile& f) { return f.scanned(); }));
}

std::vector<FunctionId> definitions_named(const CallGraph& graph, std::string_view name) {
  const std::optional<NameId> id = graph.names.find(name);
  if (!id || *id >= graph.first_definition.size()) return {};
  const FunctionId first = graph.first_definition[*id];
  if (first == kNoId) return {};
  for (const DuplicateName& d : graph.duplicates) {
    if (d.name == *id) {
      const std::span<const FunctionId> all = graph.definitions_of(d);
      return {all.begin(), all.end()};
    }
  }
  return {first};
}

}  // namespace corvane
