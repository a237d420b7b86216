// One run of corvane-graph: read the inputs, build the graph, write one format.
#pragma once

#include <span>
#include <string>

#include "bytes/byte_sink.h"
#include "corvane_graph/cli/options.h"

namespace corvane {

// Where a run reads and writes besides the files it is given.
struct GraphStreams {
  ByteSink& out;  // standard output
  ByteSink& err;  // standard error
  bool err_is_terminal = false;
};

// Runs corvane-graph with `args` (without the program name). Returns the exit status;
// every message has gone to `streams.err` as "corvane-graph: message".
[[nodiscard]] GraphExit run_graph(std::span<const std::string> args, const GraphStreams& streams);

}  // namespace corvane
