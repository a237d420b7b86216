#include "corvane_graph/writers/child_limit.h"

#include <algorithm>

namespace corvane {

ChildLimit::ChildLimit(const CallGraph& graph, std::uint32_t limit, bool callers,
                       std::span<const char> left_out)
    : functions_(graph.functions.size()) {
  const auto child = [&](std::uint32_t k) {
    return graph.callees[k].kind == CallKind::kDirect &&
           (callers || left_out.empty() || left_out[k] == 0);
  };
  const std::size_t nodes = graph.functions.size() + graph.undefined.size();
  // The calls below each node in list order: a function's own, or those of it by its
  // callers (who come in ascending order, as callers_of has them).
  std::vector<std::uint32_t> below_offsets(nodes + 1, 0);
  std::vector<FunctionId> owner(graph.callees.size());
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    for (std::uint32_t k = graph.functions[f].callees_begin; k < graph.functions[f].callees_end;
         ++k) {
      owner[k] = f;
      const Callee& c = graph.callees[k];
      if (!child(k)) continue;  // not a child: references, indirect calls, calls left out
      const std::size_t node = !callers            ? f
                               : c.target != kNoId ? c.target
                                                   : functions_ + c.undefined;
      ++below_offsets[node + 1];
    }
  }
  for (std::size_t n = 0; n < nodes; ++n) below_offsets[n + 1] += below_offsets[n];
  std::vector<std::uint32_t> below(graph.callees.size());
  std::vector<std::uint32_t> fill(below_offsets.begin(), below_offsets.end() - 1);
  for (std::uint32_t k = 0; k < graph.callees.size(); ++k) {
    const Callee& c = graph.callees[k];
    if (!child(k)) continue;
    const std::size_t node = !callers            ? owner[k]
                             : c.target != kNoId ? c.target
                                                 : functions_ + c.undefined;
    below[fill[node]++] = k;
  }
  const auto calls = [&](std::uint32_t k) { return graph.lines_of(graph.callees[k]).size(); };
  offsets_.assign(nodes + 1, 0);
  left_out_.assign(nodes, 0);
  kept_call_.assign(graph.callees.size(), 0);
  for (std::size_t n = 0; n < nodes; ++n) {
    const auto first = below.begin() + below_offsets[n];
    const auto last = below.begin() + below_offsets[n + 1];
    std::stable_sort(first, last,
                     [&](std::uint32_t a, std::uint32_t b) { return calls(a) > calls(b); });
    const auto size = static_cast<std::uint32_t>(last - first);
    const std::uint32_t keep = std::min(size, limit);
    for (auto it = first; it != first + keep; ++it) {
      const Callee& c = graph.callees[*it];
      kept_call_[*it] = 1;
      children_.push_back(callers ? KeptChild{graph.functions[owner[*it]].name, owner[*it], *it}
                                  : KeptChild{c.name, c.target, *it});
    }
    left_out_[n] = size - keep;
    offsets_[n + 1] = static_cast<std::uint32_t>(children_.size());
  }
}

}  // namespace corvane
