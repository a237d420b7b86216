#include "corvane_graph/model/reach.h"

namespace corvane {

Reach Reach::from(const CallGraph& graph, std::span<const FunctionId> functions,
                  UndefinedId undefined, bool callers, std::uint32_t depth) {
  Reach r;
  r.callers_ = callers;
  r.depth_ = depth;
  if (functions.empty() && undefined == kNoId) {
    if (depth == kNoId) {
      r.whole_ = true;
      r.function_distance_.assign(graph.functions.size(), 0);
      r.undefined_distance_.assign(graph.undefined.size(), 0);
      return r;
    }
    functions = graph.roots;
  }
  r.function_distance_.assign(graph.functions.size(), kNoId);
  r.undefined_distance_.assign(graph.undefined.size(), kNoId);
  std::deque<FunctionId> queue;
  const auto reach = [&](FunctionId f, std::uint32_t d) {
    if (r.function_distance_[f] != kNoId) return;
    r.function_distance_[f] = d;
    queue.push_back(f);
  };
  for (const FunctionId f : functions) reach(f, 0);
  if (undefined != kNoId) {
    r.undefined_distance_[undefined] = 0;
    if (depth != 0) {
      for (const FunctionId f : graph.callers_of_undefined(undefined)) reach(f, 1);
    }
  }
  r.walk(graph, queue);
  return r;
}

Reach Reach::from_macro(const CallGraph& graph, const MacroUses& uses, bool callers,
                        std::uint32_t depth) {
  Reach r;
  r.callers_ = callers;
  r.depth_ = depth;
  r.function_distance_.assign(graph.functions.size(), kNoId);
  r.undefined_distance_.assign(graph.undefined.size(), kNoId);
  std::deque<FunctionId> queue;
  for (const FunctionId f : uses.targets) {
    r.function_distance_[f] = 0;
    if (!callers) queue.push_back(f);
  }
  for (const UndefinedId u : uses.undefined) r.undefined_distance_[u] = 0;
  if (callers) {
    r.macro_ = uses.name;
    for (const FunctionId f : uses.users) {
      if (depth == 0 || r.function_distance_[f] != kNoId) continue;
      r.function_distance_[f] = 1;
      queue.push_back(f);
    }
  }
  r.walk(graph, queue);
  return r;
}

void Reach::walk(const CallGraph& graph, std::deque<FunctionId>& queue) {
  const auto reach = [&](FunctionId f, std::uint32_t d) {
    if (function_distance_[f] != kNoId) return;
    function_distance_[f] = d;
    queue.push_back(f);
  };
  while (!queue.empty()) {
    const FunctionId f = queue.front();
    queue.pop_front();
    const std::uint32_t d = function_distance_[f];
    if (depth_ != kNoId && d >= depth_) continue;
    if (callers_) {
      for (const FunctionId caller : graph.callers_of(f)) reach(caller, d + 1);
      continue;
    }
    for (const Callee& c : graph.calls_of(f)) {
      if (c.kind != CallKind::kDirect) continue;  // references and indirect calls lead nowhere
      if (c.target != kNoId) {
        reach(c.target, d + 1);
      } else if (undefined_distance_[c.undefined] == kNoId) {
        undefined_distance_[c.undefined] = d + 1;
      }
    }
  }
}

bool Reach::keeps_undefined(FunctionId caller, UndefinedId u) const {
  if (whole_) return true;
  if (!has(caller) || !has_undefined(u)) return false;
  // Walking callers, only the start's own callers lead to an undefined name.
  return callers_ ? undefined_distance_[u] == 0 : expanded(caller);
}

bool Reach::cut(const CallGraph& graph, FunctionId f) const {
  if (!has(f) || expanded(f)) return false;
  return callers_ ? !graph.callers_of(f).empty() : !graph.calls_of(f).empty();
}

}  // namespace corvane
