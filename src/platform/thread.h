// A thread of this program, joined when its owner lets it go, as std::jthread is. Where the
// address space or data of this process is capped, its stack is mapped by the program and
// unmapped as soon as it has been joined: nothing of an ended thread stays behind for the
// work that follows, as the system's cache of the stacks of ended threads would keep it.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace corvane {

class Thread {
 public:
  // No thread. Never fails.
  Thread() noexcept;

  // Starts `body()` on a new thread. Throws std::system_error when the system gives no
  // thread, std::bad_alloc when there is no memory for it or its stack. `body` must not
  // throw: an exception that leaves it ends the program, as it does on a std::thread.
  template <typename Body>
  requires(!std::is_same_v<std::remove_cvref_t<Body>, Thread>) explicit Thread(Body&& body)
      : Thread(std::unique_ptr<Task>(
            std::make_unique<Runner<std::decay_t<Body>>>(std::forward<Body>(body)))) {}

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // The thread moves with its owner; the one moved from holds none.
  Thread(Thread&& other) noexcept;
  // Joins the thread held first, then takes the other's.
  Thread& operator=(Thread&& other) noexcept;

  // Joins the thread, if one is held.
  ~Thread();

  // Returns true while a thread is held that has not been joined. Never fails.
  [[nodiscard]] bool joinable() const { return native_ != nullptr; }

  // Waits until the thread has ended and frees what it had, its stack among it; does
  // nothing when no thread is held. Never fails.
  void join() noexcept;

  // What a thread runs; its implementation runs it once on the new thread.
  struct Task {
    virtual ~Task() = default;
    virtual void run() noexcept = 0;
  };

 private:
  template <typename Body>
  struct Runner final : Task {
    explicit Runner(Body&& b) : body(std::move(b)) {}
    explicit Runner(const Body& b) : body(b) {}
    void run() noexcept override { body(); }
    Body body;
  };

  struct Native;  // the system's thread, its stack and its task

  // Starts `task` on a new thread; throws as the template constructor says.
  explicit Thread(std::unique_ptr<Task> task);

  std::unique_ptr<Native> native_;
};

}  // namespace corvane
