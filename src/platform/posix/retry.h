// The one retry of system calls that a signal interrupted, and the descriptor held in a
// NativeHandle; for the platform's POSIX sources only.
#pragma once

#include <cerrno>

#include "platform/native_handle.h"

namespace corvane::platform_detail {

// Returns the result of `call()`, repeated for as long as it fails (a negative result) with
// EINTR. Any other failure is returned as it is.
template <typename Call>
auto retry_interrupted(Call&& call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// Returns the file descriptor that `handle` holds.
inline int descriptor(NativeHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace corvane::platform_detail
