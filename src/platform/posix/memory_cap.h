// Whether this process runs under a cap of its memory, and the stack its threads get then;
// for the platform's POSIX sources only.
#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace corvane::platform_detail {

// The stack of a thread under a cap: ample for every thread's work, which never recurses.
inline constexpr std::size_t kCappedStackSize = std::size_t{256} << 10;

// Returns true when the system caps this process's address space or its data. Never fails.
inline bool memory_capped() {
  const auto capped = [](int which) {
    rlimit limit{};
    return ::getrlimit(which, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  };
  return capped(RLIMIT_AS) || capped(RLIMIT_DATA);
}

}  // namespace corvane::platform_detail
