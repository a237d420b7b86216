#include "platform/cores.h"

#include <thread>

namespace corvane {

std::size_t usable_cores() {
  return std::thread::hardware_concurrency();
}

}  // namespace corvane
