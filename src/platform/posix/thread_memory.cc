#include "platform/thread_memory.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane {
namespace {

// Ample for every thread's work, which never recurses.
constexpr std::size_t kCappedStackSize = std::size_t{256} << 10;

// Returns true when the resource `which` has a limit.
bool capped(int which) {
  rlimit limit{};
  return ::getrlimit(which, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void fit_threads_to_memory_cap() {
  if (!capped(RLIMIT_AS) && !capped(RLIMIT_DATA)) return;
#if defined(__GLIBC__)
  // A thread's heap is reserved at 64 MiB of address space, never given back; a thread's
  // stack of the usual 8 MiB is kept for the next thread once it ends.
  (void)::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  if (::pthread_attr_setstacksize(&attributes, kCappedStackSize) == 0) {
    (void)::pthread_setattr_default_np(&attributes);
  }
  (void)::pthread_attr_destroy(&attributes);
#endif
}

}  // namespace corvane
