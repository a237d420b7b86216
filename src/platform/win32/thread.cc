#include "platform/thread.h"

#include <thread>

namespace corvane {

// A thread's stack is only reserved until it is used, and given back when the thread ends:
// the runtime's own threads leave nothing behind.
struct Thread::Native {
  std::unique_ptr<Task> task;
  std::thread thread;
};

Thread::Thread(std::unique_ptr<Task> task) : native_(std::make_unique<Native>()) {
  native_->task = std::move(task);
  native_->thread = std::thread([run = native_->task.get()] { run->run(); });
}

Thread::Thread() noexcept = default;

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    native_ = std::move(other.native_);
  }
  return *this;
}

Thread::~Thread() {
  join();
}

void Thread::join() noexcept {
  if (native_ == nullptr) return;
  native_->thread.join();
  native_.reset();
}

}  // namespace corvane
