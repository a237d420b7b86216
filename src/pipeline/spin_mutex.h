// A mutex for short critical sections shared by many threads: a thread that finds it held
// spins a little before it sleeps, as the holder is almost always about to let go. A plain
// mutex puts the thread to sleep at once, and waking it costs many times the section.
#pragma once

#include <atomic>
#include <thread>

namespace corvane::pipeline {

class SpinMutex {
 public:
  SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  // Takes the mutex, waiting as long as it takes.
  void lock() {
    for (int round = 0;; ++round) {
      if (try_lock()) return;
      if (round < kSpins) {
        while (state_.load(std::memory_order_relaxed) != kFree && round < kSpins) ++round;
      } else {
        // Sleeps until the holder lets go, marking that someone waits.
        int seen = state_.exchange(kContended, std::memory_order_acquire);
        while (seen != kFree) {
          state_.wait(kContended, std::memory_order_relaxed);
          seen = state_.exchange(kContended, std::memory_order_acquire);
        }
        return;
      }
    }
  }

  // Returns true after taking the mutex if it was free; never waits.
  bool try_lock() {
    int expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }

  // Lets go of the mutex, waking a sleeping thread if any.
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kContended) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;       // held, no one asleep
  static constexpr int kContended = 2;  // held, someone may be asleep
  static constexpr int kSpins = 2000;

  std::atomic<int> state_{kFree};
};

}  // namespace corvane::pipeline
