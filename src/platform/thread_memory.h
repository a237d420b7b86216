// The memory that the threads of this process take for themselves.
#pragma once

namespace corvane {

// Where the system caps this process's address space or data, makes the threads started
// from now on take little of it: small stacks, and one heap shared with the first thread
// instead of a heap reserved for each. Threads that hold little leave a run that falls back
// to one thread the memory that a run of one thread has. Does nothing without a cap, or
// where the system offers no such settings. Never fails; call it before any thread starts.
void fit_threads_to_memory_cap();

}  // namespace corvane
