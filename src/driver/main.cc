// The corvane program: the start-up, then the run.
#include <span>

#include "driver/run.h"
#include "platform/files.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "platform/thread_memory.h"

int main(int argc, char** argv) {
  if (!corvane::ensure_standard_streams())
    return static_cast<int>(corvane::ExitStatus::kWriteFailed);
  corvane::fit_threads_to_memory_cap();
  const std::vector<std::string> args = corvane::startup_arguments(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  corvane::FdSink out(1, std::size_t{64} * 1024);
  corvane::FdSink err(2, 4096);
  const corvane::ExitStatus status = corvane::run(args, out, err);
  out.flush();
  err.flush();
  return static_cast<int>(status);
}
