#include "platform/cores.h"

#include <thread>

namespace corvane {

Result<std::size_t> usable_cores() {
  const unsigned count = std::thread::hardware_concurrency();
  if (count == 0) return SystemError{0, "the number of processors is unknown"};
  return std::size_t{count};
}

}  // namespace corvane
