// The corvane-graph program: the arguments, the standard streams, the run.
#include <span>
#include <string>
#include <vector>

#include "corvane_graph/cli/run.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/thread_memory.h"

int main(int argc, char** argv) {
  corvane::fit_threads_to_memory_cap();
  const std::span<char*> all(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string> args(all.begin() + (argc > 0 ? 1 : 0), all.end());
  corvane::StandardOutput out(std::size_t{1} << 16);
  corvane::FdSink err(2, 4096);
  const corvane::GraphStreams streams{out, err, corvane::is_terminal(2)};
  const corvane::GraphExit status = corvane::run_graph(args, streams);
  err.flush();
  return static_cast<int>(status);
}
