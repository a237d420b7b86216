// A mutex for short critical sections shared by many threads: a thread that finds it held
// tries again a little while before it sleeps, as the holder is almost always about to let
// go. A plain mutex puts the thread to sleep at once, and waking it costs many times the
// section.
#pragma once

#include <mutex>

namespace corvane::pipeline {

class SpinMutex {
 public:
  SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  // Takes the mutex, waiting as long as it takes.
  void lock() {
    for (int round = 0; round < kTries; ++round) {
      if (mutex_.try_lock()) return;
    }
    mutex_.lock();  // sleeps until the holder lets go
  }

  // Returns true after taking the mutex if it was free; never waits.
  bool try_lock() { return mutex_.try_lock(); }

  // Lets go of the mutex.
  void unlock() { mutex_.unlock(); }

 private:
  static constexpr int kTries = 200;

  std::mutex mutex_;
};

}  // namespace corvane::pipeline
