// The call graph as JSON Lines: one JSON object a line, a header, then each file, each
// function followed by its calls, each undefined name and each name defined more than once,
// the summary last. A script reads it a line at a time, however large the graph.
#pragma once

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/writers/json_writer.h"

namespace corvane {

// Writes `graph`, or the part `options.cut` takes, to `out` as JSON Lines, each line ended
// by a line feed. Cannot fail; write errors are left in `out`.
void write_json_lines(const CallGraph& graph, const JsonOptions& options, ByteSink& out);

}  // namespace corvane
