#include "platform/clock.h"

#include <windows.h>

namespace corvane {

std::uint64_t monotonic_milliseconds() {
  return GetTickCount64();
}

}  // namespace corvane
