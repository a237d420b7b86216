#include "platform/cores.h"

#include <sched.h>

#include <thread>

namespace corvane {

Result<std::size_t> usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  if (count == 0) return SystemError{0, "the number of processors is unknown"};
  return std::size_t{count};
}

}  // namespace corvane
