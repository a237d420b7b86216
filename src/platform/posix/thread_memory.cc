#include "platform/thread_memory.h"

#include <pthread.h>

#include "platform/posix/memory_cap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane {

void fit_threads_to_memory_cap() {
  if (!platform_detail::memory_capped()) return;
#if defined(__GLIBC__)
  // A thread's heap is reserved at 64 MiB of address space, never given back; a thread's
  // stack of the usual 8 MiB is kept for the next thread once it ends.
  (void)::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  if (::pthread_attr_setstacksize(&attributes, platform_detail::kCappedStackSize) == 0) {
    (void)::pthread_setattr_default_np(&attributes);
  }
  (void)::pthread_attr_destroy(&attributes);
#endif
}

bool memory_is_capped() {
  return platform_detail::memory_capped();
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  if (platform_detail::memory_capped()) (void)::malloc_trim(0);
#endif
}

}  // namespace corvane
