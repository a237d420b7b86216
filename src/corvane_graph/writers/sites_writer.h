// Call sites as an editor's quickfix list and grep -n print them: one line a call,
// "PATH:LINE:COLUMN: CALLER -> CALLEE", in the order of path, line and column.
#pragma once

#include <span>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/reach.h"

namespace corvane {

// Writes each direct call that `reach` keeps to `out`, one line a call:
//   PATH:LINE:COLUMN: CALLER -> CALLEE
// followed by " [via M]" when the macro M made it. The lines go by the path's bytes, then
// by line and column; calls at one place (a macro's several) keep the order of the body.
// Calls through members or pointers and names used as values are not calls here, as in
// the trees, nor those that `left_out` (by call in CallGraph::callees, when not empty)
// marks: the macro insides that a callees tree folds.
void write_sites(const CallGraph& graph, const Reach& reach, ByteSink& out,
                 std::span<const char> left_out = {});

}  // namespace corvane
