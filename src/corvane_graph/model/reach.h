// The part of a graph within some steps of some functions (or of one undefined name),
// following callees or callers: what a cut output holds.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/macro_uses.h"

namespace corvane {

class Reach {
 public:
  // Returns the part within `depth` steps (kNoId: no limit) of `functions` and of
  // `undefined` (kNoId: none), following callers when `callers` is set, else callees. With
  // no start and no depth, the whole graph; with no start and a depth, from the roots.
  [[nodiscard]] static Reach from(const CallGraph& graph, std::span<const FunctionId> functions,
                                  UndefinedId undefined, bool callers, std::uint32_t depth);

 private:
  // Walks from the functions at 0 steps and those in `queue`, `depth` steps at most.
  void walk(const CallGraph& graph, std::deque<FunctionId>& queue);

 public:
  // Returns the part within `depth` steps of what the macro `uses` expands to (its targets
  // and undefined names, at 0 steps): following callees, as from them; following callers
  // (`callers`), its users at 1 step, and not the other callers of its targets, then
  // theirs. Calls into its targets are then taken only as the macro made them (macro()).
  [[nodiscard]] static Reach from_macro(const CallGraph& graph, const MacroUses& uses, bool callers,
                                        std::uint32_t depth);

  // Returns the macro whose users a callers part was walked from, or kNoId.
  [[nodiscard]] NameId macro() const { return macro_; }
  // Returns true when `f` is a start (0 steps away).
  [[nodiscard]] bool start(FunctionId f) const { return !whole_ && function_distance_[f] == 0; }
  // Returns true when the undefined name `u` is a start.
  [[nodiscard]] bool start_undefined(UndefinedId u) const {
    return !whole_ && undefined_distance_[u] == 0;
  }

  // Returns true when the whole graph is taken.
  [[nodiscard]] bool whole() const { return whole_; }
  // Returns true when `f` is within reach.
  [[nodiscard]] bool has(FunctionId f) const { return function_distance_[f] != kNoId; }
  // Returns true when the undefined name `u` is within reach.
  [[nodiscard]] bool has_undefined(UndefinedId u) const { return undefined_distance_[u] != kNoId; }
  // Returns true when `f` is within reach and its edges in the walked direction are taken.
  [[nodiscard]] bool expanded(FunctionId f) const {
    return has(f) && (whole_ || depth_ == kNoId || function_distance_[f] < depth_);
  }
  // Returns true when the call `c` of `caller` is taken: both ends within reach, and the
  // end it was walked from expanded. An indirect call, which leads nowhere, is taken with
  // its caller's callees.
  [[nodiscard]] bool keeps(FunctionId caller, const Callee& c) const {
    if (c.kind == CallKind::kIndirect) return whole_ || (!callers_ && expanded(caller));
    return c.target == kNoId ? keeps_undefined(caller, c.undefined) : keeps(caller, c.target);
  }
  // Returns true when a call of `callee` by `caller` is taken.
  [[nodiscard]] bool keeps(FunctionId caller, FunctionId callee) const {
    return whole_ || (has(caller) && has(callee) && expanded(callers_ ? callee : caller));
  }
  // Returns true when a call of the undefined name `u` by `caller` is taken.
  [[nodiscard]] bool keeps_undefined(FunctionId caller, UndefinedId u) const;
  // Returns true when `f` is within reach but has edges in the walked direction left out.
  [[nodiscard]] bool cut(const CallGraph& graph, FunctionId f) const;

 private:
  std::vector<std::uint32_t> function_distance_;   // by function: steps from a start, or kNoId
  std::vector<std::uint32_t> undefined_distance_;  // by undefined name, the same
  bool whole_ = false;
  bool callers_ = false;
  NameId macro_ = kNoId;
  std::uint32_t depth_ = kNoId;
};

}  // namespace corvane
