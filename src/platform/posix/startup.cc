#include "platform/startup.h"

namespace corvane {

// The system has split the command line already; each argument is then treated as DOS
// treats one.
std::vector<std::string> startup_arguments(std::span<const char* const> argv) {
  return expand_arguments(argv);
}

}  // namespace corvane
