#include "platform/thread_memory.h"

namespace corvane {

// A thread's stack is only reserved, and the heap is shared: nothing to adapt.
void fit_threads_to_memory_cap() {}

// Windows caps memory by job objects, which no thread setting here would serve.
bool memory_is_capped() {
  return false;
}

// The heap gives back what it can by itself.
void give_back_free_memory() {}

// No cap here to leave room under.
bool room_for_another_thread() {
  return true;
}

}  // namespace corvane
