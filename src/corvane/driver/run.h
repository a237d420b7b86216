// The run: the whole job from the command line to the printed forest.
#pragma once

#include <span>
#include <string>

#include "bytes/byte_sink.h"

namespace corvane {

// The process exit status.
enum class ExitStatus : int {
  kSuccess = 0,      // the command line was accepted (or -h asked for the usage text)
  kWriteFailed = 1,  // the intermediate file or standard output could not be fully written
  kRejected = 255,   // the command line was rejected, or the intermediate file refused
};

// Runs Corvane on `args` (the program path first, after start-up expansion), printing the
// tree to `out` and every message to `err`. Returns kRejected for a rejected command line
// or an intermediate file that can't be made (both before any source is read);
// kWriteFailed when a source's lines could not all be written to the intermediate file or
// `out` failed, the run otherwise going on as usual; else kSuccess.
ExitStatus run(std::span<const std::string> args, ByteSink& out, ByteSink& err);

}  // namespace corvane
