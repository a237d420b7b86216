// The graph for Graphviz: one node a function (defined ones as boxes, undefined names as
// dashed ellipses), one edge a caller-callee pair of direct calls, with a hollow arrowhead
// and the macro in its tooltip when a macro made every call of it; optionally cut to the
// neighbourhood of some functions and grouped in one cluster per file. Indirect calls and
// references are not drawn.
#pragma once

#include <cstdint>
#include <span>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"

namespace corvane {

struct DotOptions {
  bool clusters = false;        // one cluster per input file
  bool callers = false;         // the neighbourhood follows callers instead of callees
  std::uint32_t depth = kNoId;  // steps from the starts; kNoId: no limit
  // The most edges drawn from a node in the walked direction, the most-called first (see
  // ChildLimit), the rest counted in one node "+N more"; kNoId: every edge.
  std::uint32_t max_children = kNoId;
  // With `callers`: the callers of the starts to walk from, one step away, in place of all
  // (the users of a macro that expands to them); empty: all.
  std::span<const FunctionId> users;
};

// The functions (or one undefined name, with `callers` set) a picture is cut around; with
// none and no depth the whole graph is drawn, with none and a depth the roots are taken.
struct DotStarts {
  std::span<const FunctionId> functions;
  UndefinedId undefined = kNoId;
};

// Writes the graph, or the part of it within `options.depth` steps of `starts`, to `out`
// as one Graphviz digraph. Nodes at the edge of a cut are drawn with a double border.
void write_dot(const CallGraph& graph, const DotStarts& starts, const DotOptions& options,
               ByteSink& out);

// Returns `bytes` as the inside of a Graphviz quoted string that shows them literally:
// UTF-8 kept, bad bytes as U+FFFD, '"' and '\' escaped, '&' as the entity "&amp;" (Graphviz
// decodes entities), control bytes shown as visible_text shows them (\n, \xHH).
[[nodiscard]] std::string dot_quoted_text(std::string_view bytes);

}  // namespace corvane
