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
// that `left_out` (by call, when not empty) marks. A body's calls are looked at when it is
// first asked about, so that a question touches only the bodies its answer reaches (a
// graph read in place from a saved index keeps the others on disk); a body of direct calls
// alone is then taken whole. Not to be shared between threads.
class DirectCalls {
 public:
  explicit DirectCalls(const CallGraph& graph, std::span<const char> left_out = {})
      : graph_(graph), left_out_(left_out) {}

  // Returns the number of direct calls of `f`.
  [[nodiscard]] std::uint32_t count(FunctionId f) const {
    const std::uint32_t at = look(f);
    if (at == kWhole) return graph_.functions[f].callees_end - graph_.functions[f].callees_begin;
    return spans_[at].end - spans_[at].begin;
  }
  // Returns the index in CallGraph::callees of direct call `i` of `f`.
  [[nodiscard]] std::uint32_t index(FunctionId f, std::uint32_t i) const {
    const std::uint32_t at = look(f);
    return at == kWhole ? graph_.functions[f].callees_begin + i : calls_[spans_[at].begin + i];
  }
  // Returns direct call `i` of `f`.
  [[nodiscard]] const Callee& at(FunctionId f, std::uint32_t i) const {
    return graph_.callees[index(f, i)];
  }

 private:
  static constexpr std::uint32_t kUnseen = UINT32_MAX;
  static constexpr std::uint32_t kWhole = UINT32_MAX - 1;
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  // Returns kWhole when every call of `f` is followed, else its span's index in spans_,
  // looking at its calls the first time.
  std::uint32_t look(FunctionId f) const {
    if (seen_.empty()) seen_.assign(graph_.functions.size(), kUnseen);
    if (seen_[f] != kUnseen) return seen_[f];
    const Function& fn = graph_.functions[f];
    const auto followed = [&](std::uint32_t k) {
      return graph_.callees[k].kind == CallKind::kDirect &&
             (left_out_.empty() || left_out_[k] == 0);
    };
    std::uint32_t k = fn.callees_begin;
    while (k < fn.callees_end && followed(k)) ++k;
    if (k == fn.callees_end) return seen_[f] = kWhole;
    const auto begin = static_cast<std::uint32_t>(calls_.size());
    for (k = fn.callees_begin; k < fn.callees_end; ++k) {
      if (followed(k)) calls_.push_back(k);
    }
    seen_[f] = static_cast<std::uint32_t>(spans_.size());
    spans_.push_back({begin, static_cast<std::uint32_t>(calls_.size())});
    return seen_[f];
  }

  const CallGraph& graph_;
  std::span<const char> left_out_;
  // Filled as bodies are asked about.
  mutable std::vector<std::uint32_t> seen_;  // by function: kUnseen, kWhole or a span's index
  mutable std::vector<Span> spans_;
  mutable std::vector<std::uint32_t> calls_;  // indexes in CallGraph::callees
};

}  // namespace corvane::call_facts
