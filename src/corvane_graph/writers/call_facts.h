// What the writers say of a call beyond its name and target: the macros that made its
// calls, which of them a condition may exclude, and the direct calls of a body, the ones
// the trees and pictures follow. A graph of the classic scan holds none of these facts
// (its arrays beside the call lines are empty), and every call of it is direct.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "corvane_graph/model/call_graph.h"

namespace corvane::call_facts {

// Returns the macro of each call of `c`, beside its lines (kNoId: written so); empty when
// the graph records no macros of calls.
[[nodiscard]] inline std::span<const NameId> vias(const CallGraph& graph, const Callee& c) {
  if (graph.call_via.size() < c.lines_end) return {};
  return graph.vias_of(c);
}

// Returns true when some call of `c` was made by a macro's expansion.
[[nodiscard]] inline bool any_via(const CallGraph& graph, const Callee& c) {
  for (const NameId m : vias(graph, c)) {
    if (m != kNoId) return true;
  }
  return false;
}

// Returns the macros that made the calls of `c`, each once in order of first call, when
// every call of `c` was made by one; else nothing.
[[nodiscard]] inline std::vector<NameId> every_via(const CallGraph& graph, const Callee& c) {
  std::vector<NameId> macros;
  const std::span<const NameId> all = vias(graph, c);
  if (all.empty()) return macros;
  for (const NameId m : all) {
    if (m == kNoId) return {};
    if (std::find(macros.begin(), macros.end(), m) == macros.end()) macros.push_back(m);
  }
  return macros;
}

// Returns true when call `i` of `c` (an index into lines_of(c)) stands in code a condition
// may exclude.
[[nodiscard]] inline bool conditional(const CallGraph& graph, const Callee& c, std::uint32_t i) {
  const std::size_t at = std::size_t{c.lines_begin} + i;
  return at < graph.call_conditional.size() && graph.call_conditional[at] != 0;
}

// Returns true when call `i` of `c` stands in code the inputs' own configuration leaves out.
[[nodiscard]] inline bool left_out(const CallGraph& graph, const Callee& c, std::uint32_t i) {
  const std::size_t at = std::size_t{c.lines_begin} + i;
  return at < graph.call_conditional.size() &&
         (graph.call_conditional[at] & CallGraph::kLeftOut) != 0;
}

// Returns true when call `i` of `c` is a macro's invocation left as written past the bounds
// of expansion.
[[nodiscard]] inline bool unexpanded(const CallGraph& graph, const Callee& c, std::uint32_t i) {
  return std::binary_search(graph.unexpanded_calls.begin(), graph.unexpanded_calls.end(),
                            c.lines_begin + i);
}

// Returns the references to `f` from outside any body (initialisers at file scope).
[[nodiscard]] inline std::uint32_t file_scope_references(const CallGraph& graph, FunctionId f) {
  return f < graph.unowned_references.size() ? graph.unowned_references[f] : 0;
}

// The direct calls of every body, the calls that trees and pictures follow, less those
// that `left_out` (by call, when not empty) marks. It indexes them only when some call of
// the graph is of another kind or left out; else a body's calls are taken whole.
class DirectCalls {
 public:
  explicit DirectCalls(const CallGraph& graph, std::span<const char> left_out = {})
      : graph_(graph) {
    bool all_direct = std::find(left_out.begin(), left_out.end(), 1) == left_out.end();
    for (const Callee& c : graph.callees) all_direct = all_direct && c.kind == CallKind::kDirect;
    if (all_direct) return;
    offsets_.reserve(graph.functions.size() + 1);
    offsets_.push_back(0);
    for (const Function& fn : graph.functions) {
      for (std::uint32_t k = fn.callees_begin; k < fn.callees_end; ++k) {
        if (graph.callees[k].kind == CallKind::kDirect && (left_out.empty() || left_out[k] == 0))
          calls_.push_back(k);
      }
      offsets_.push_back(static_cast<std::uint32_t>(calls_.size()));
    }
  }

  // Returns the number of direct calls of `f`.
  [[nodiscard]] std::uint32_t count(FunctionId f) const {
    if (offsets_.empty())
      return graph_.functions[f].callees_end - graph_.functions[f].callees_begin;
    return offsets_[f + 1] - offsets_[f];
  }
  // Returns the index in CallGraph::callees of direct call `i` of `f`.
  [[nodiscard]] std::uint32_t index(FunctionId f, std::uint32_t i) const {
    return offsets_.empty() ? graph_.functions[f].callees_begin + i : calls_[offsets_[f] + i];
  }
  // Returns direct call `i` of `f`.
  [[nodiscard]] const Callee& at(FunctionId f, std::uint32_t i) const {
    return graph_.callees[index(f, i)];
  }

 private:
  const CallGraph& graph_;
  std::vector<std::uint32_t> offsets_;  // by function, then one; empty: every call direct
  std::vector<std::uint32_t> calls_;    // indexes in CallGraph::callees
};

}  // namespace corvane::call_facts
