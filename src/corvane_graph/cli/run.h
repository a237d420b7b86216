// One run of corvane-graph: read the inputs, build the graph, write one format.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bytes/byte_sink.h"
#include "corvane_graph/cli/options.h"
#include "platform/clock.h"
#include "platform/output_file.h"

namespace corvane {

// Where a run reads and writes besides the files it is given.
struct GraphStreams {
  OutputSink& out;  // standard output
  ByteSink& err;    // standard error
  bool err_is_terminal = false;
  // The clock that paces the progress line, in milliseconds: the system's by default.
  std::function<std::uint64_t()> clock = monotonic_milliseconds;
};

// Runs corvane-graph with `args` (without the program name). Returns the exit status;
// every message has gone to `streams.err` as "corvane-graph: message". Running out of memory
// ends the run with the message "out of memory" and status 1, never an abort.
[[nodiscard]] GraphExit run_graph(std::span<const std::string> args, const GraphStreams& streams);

}  // namespace corvane
