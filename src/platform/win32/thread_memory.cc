#include "platform/thread_memory.h"

namespace corvane {

// A thread's stack is only reserved, and the heap is shared: nothing to adapt.
void fit_threads_to_memory_cap() {}

}  // namespace corvane
