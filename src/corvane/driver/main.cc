// The corvane program: the start-up, then the run.
#include <span>

#include "corvane/driver/run.h"
#include "platform/files.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "platform/thread_memory.h"

int main(int argc, char** argv) {
  corvane::ClosedStreams closed;
  if (!corvane::ensure_standard_streams(closed)) {
    return static_cast<int>(corvane::ExitStatus::kWriteFailed);
  }
  corvane::fit_threads_to_memory_cap();
  const std::vector<std::string> args = corvane::startup_arguments(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  corvane::FdSink out(1, std::size_t{64} * 1024);
  corvane::FdSink err(2, 4096);
  // The null device stands in for a closed standard output only so that no file of the
  // run takes its place: a tree written there is lost, and the run fails as on a full disk.
  corvane::LostSink lost;
  corvane::ByteSink& tree = closed.output ? static_cast<corvane::ByteSink&>(lost) : out;
  const corvane::ExitStatus status = corvane::run(args, tree, err);
  out.flush();
  err.flush();
  return static_cast<int>(status);
}
