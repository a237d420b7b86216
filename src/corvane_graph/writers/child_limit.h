// At most N children a node: the calls a tree or a picture keeps below each function (or
// undefined name) when it draws the most-called first and counts the rest in one node.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

// One child kept: the call (an index in CallGraph::callees) and the node it leads to, the
// callee or, walking callers, the caller.
struct KeptChild {
  NameId name = 0;
  FunctionId target = kNoId;  // kNoId: an undefined callee
  std::uint32_t call = 0;
};

class ChildLimit {
 public:
  // Ranks the children of every node, over direct calls only: walking callees, a function's
  // calls by how many
  // times its body makes each; walking callers (`callers`), the callers of a function or
  // an undefined name by how many times each calls it; more calls first, ties in the
  // order of the lists, the first `limit` kept. Walking callees, the calls that `left_out`
  // (by call, when not empty) marks are no children.
  ChildLimit(const CallGraph& graph, std::uint32_t limit, bool callers,
             std::span<const char> left_out = {});

  // Returns the children kept below function `f`, in their order.
  [[nodiscard]] std::span<const KeptChild> kept(FunctionId f) const { return slice(f); }
  // Returns the callers kept of the undefined name `u`, in their order.
  [[nodiscard]] std::span<const KeptChild> kept_of_undefined(UndefinedId u) const {
    return slice(static_cast<std::uint32_t>(functions_) + u);
  }
  // Returns how many children of `f` (or of the undefined name `u`) are left out.
  [[nodiscard]] std::uint32_t left_out(FunctionId f) const { return left_out_[f]; }
  [[nodiscard]] std::uint32_t left_out_of_undefined(UndefinedId u) const {
    return left_out_[functions_ + u];
  }
  // Returns true when the call `call` (an index in CallGraph::callees) is kept.
  [[nodiscard]] bool keeps(std::uint32_t call) const { return kept_call_[call] != 0; }

 private:
  [[nodiscard]] std::span<const KeptChild> slice(std::uint32_t node) const {
    return std::span(children_).subspan(offsets_[node], offsets_[node + 1] - offsets_[node]);
  }

  std::size_t functions_ = 0;
  std::vector<std::uint32_t> offsets_;  // by node (functions, then undefined names)
  std::vector<KeptChild> children_;
  std::vector<std::uint32_t> left_out_;  // by node
  std::vector<char> kept_call_;          // by call
};

}  // namespace corvane
