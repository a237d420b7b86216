// The one retry of system calls that a signal interrupted; for the platform's sources only.
#pragma once

#include <cerrno>

namespace corvane::platform_detail {

// Returns the result of `call()`, repeated for as long as it fails (a negative result) with
// EINTR. Any other failure is returned as it is.
template <typename Call>
auto retry_interrupted(Call&& call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace corvane::platform_detail
