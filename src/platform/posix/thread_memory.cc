#include "platform/thread_memory.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>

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

namespace {

// The room kept for the work: what a run of one thread on small inputs takes beside its
// stacks, with some to spare.
constexpr std::size_t kHeadroom = std::size_t{4} << 20;

}  // namespace

bool room_for_another_thread() {
  if (!platform_detail::memory_capped()) return true;
  // Writable and private, so that a cap of the data counts it as well as a cap of the
  // address space; never touched, and let go at once.
  const std::size_t size = kHeadroom + platform_detail::kCappedStackSize;
  void* const mapping =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  (void)::munmap(mapping, size);
  return true;
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  if (platform_detail::memory_capped()) (void)::malloc_trim(0);
#endif
}

}  // namespace corvane
