// The memory that the threads of this process take for themselves.
#pragma once

namespace corvane {

// Where the system caps this process's address space or data, makes the threads started
// from now on take little of it: small stacks, and one heap shared with the first thread
// instead of a heap reserved for each. Threads that hold little leave a run that falls back
// to one thread the memory that a run of one thread has. Does nothing without a cap, or
// where the system offers no such settings. Never fails; call it before any thread starts.
void fit_threads_to_memory_cap();

// Returns true when the system caps this process's address space or data, so that threads
// had better not hold memory of their own beside what a run of one thread needs. Never
// fails; false where the system has no such caps.
[[nodiscard]] bool memory_is_capped();

// Under a cap, gives the heap's free memory at its end back to the system and merges its
// small free blocks, so that what threaded work left free can be had again by whatever
// comes next, in large blocks too. Does nothing without a cap (the memory is had again
// anyway, with less work) or where the system offers no such call. Never fails.
void give_back_free_memory();

// Returns false when, under a cap, the memory left would not hold another thread's stack
// and some room for the work beside it: threads started until the system gives no more
// would leave the work that follows them nothing. True without a cap. Never fails.
[[nodiscard]] bool room_for_another_thread();

}  // namespace corvane
