// Jobs run ahead on worker threads, results taken strictly in input order on the calling
// thread. A bounded window of jobs is in flight: at most Window::items started and not yet
// consumed, and the bytes that jobs reserve held to Window::bytes (the oldest job, the one
// the consumer waits for, may always reserve, so the window never stalls). Each job may
// publish progress text (messages) while it runs; the consumer writes it out in order, as
// much as is there, before it waits for the rest of that job.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "bytes/byte_sink.h"
#include "platform/thread.h"
#include "platform/thread_memory.h"

namespace corvane::pipeline {

// How much work may be in flight at once.
struct Window {
  std::size_t threads = 1;       // worker threads, no more than jobs; 0 runs the jobs here
  std::size_t items = 1;         // jobs started but not yet consumed, at least 1
  std::size_t bytes = SIZE_MAX;  // bytes that the jobs in flight may reserve together
};

namespace detail {

// The state the workers and the consumer share: which jobs may start, what each has
// published and whether it is done. Every member function locks the one mutex itself.
class Schedule {
 public:
  Schedule(std::size_t count, const Window& window);

  // Returns the index of the next job once the window has room for it; nullopt when every
  // job has been started or the schedule is stopped.
  std::optional<std::size_t> take();

  // Adds `text` to what job `index` has published and wakes the consumer.
  void publish(std::size_t index, std::span<const char> text);

  // Waits until `bytes` more fit in the window, or job `index` is the oldest in flight,
  // and counts them against the window until the job has been consumed. Returns false,
  // counting nothing, when the schedule is stopped.
  bool reserve(std::size_t index, std::size_t bytes);

  // Marks job `index` done, with the exception it ended with (null when it returned).
  void finish(std::size_t index, std::exception_ptr error);

  // Waits until job `index`, the oldest in flight, is done, writing what it publishes to
  // `progress` as it comes and calling `before_sleep` and then flushing `progress` before
  // each wait. Returns the exception the job ended with, or null.
  std::exception_ptr await(std::size_t index, ByteSink& progress,
                           const std::function<void()>& before_sleep);

  // Frees the window's place of job `index` once its result has been consumed.
  void release(std::size_t index);

  // Makes take() return nullopt and reserve() false from now on, waking every waiter.
  void stop();

  // Returns the place in the window of job `index`.
  std::size_t slot_of(std::size_t index) const { return index % items_; }

 private:
  struct Slot {
    std::string published;  // published and not yet taken by the consumer
    std::size_t reserved = 0;
    bool done = false;
    std::exception_ptr error;
  };

  std::mutex mutex_;
  std::condition_variable room_;      // a place free in the window, or stop
  std::condition_variable budget_;    // bytes free, a new oldest job, or stop
  std::condition_variable consumer_;  // text published by the awaited job, it done, or stop
  const std::size_t count_;
  const std::size_t items_;
  const std::size_t bytes_;
  std::vector<Slot> slots_;
  std::size_t started_ = 0;               // jobs taken by workers
  std::size_t consumed_ = 0;              // jobs released by the consumer; the oldest in flight
  std::size_t reserved_ = 0;              // bytes reserved by the jobs in flight
  std::size_t waiting_for_room_ = 0;      // workers waiting in take()
  std::size_t waiting_for_budget_ = 0;    // workers waiting in reserve()
  std::size_t awaited_ = SIZE_MAX;        // the job the consumer sleeps for, if it sleeps
  std::atomic<std::uint64_t> events_{0};  // counts publications and ends, for the spin
  bool stopped_ = false;
};

}  // namespace detail

// What a job sees of the pipeline while it runs on a worker thread.
class JobContext {
 public:
  JobContext(detail::Schedule& schedule, std::size_t index)
      : progress_(schedule, index), schedule_(schedule), index_(index) {}

  // Returns the sink of the job's progress text: whatever is flushed to it is published to
  // the consumer, in order.
  ByteSink& progress() { return progress_; }

  // Waits until `bytes` more fit in the window (never when this is the oldest job in
  // flight) and holds them until the job's result has been consumed. Returns false when
  // the pipeline is stopping: the job's result will not be consumed.
  [[nodiscard]] bool reserve(std::size_t bytes) { return schedule_.reserve(index_, bytes); }

  // Returns the job's index.
  std::size_t index() const { return index_; }

 private:
  class ProgressSink final : public ByteSink {
   public:
    ProgressSink(detail::Schedule& schedule, std::size_t index)
        : ByteSink(256), schedule_(schedule), index_(index) {}

   protected:
    bool drain(std::span<const char> bytes) override {
      schedule_.publish(index_, bytes);
      return true;
    }

   private:
    detail::Schedule& schedule_;
    std::size_t index_;
  };

  ProgressSink progress_;
  detail::Schedule& schedule_;
  std::size_t index_;
};

// Runs `produce(index, context)` for every index from 0 to `count` - 1 on up to
// window.threads worker threads, and `consume(index, result)` on the calling thread for
// each, in index order. Before job i is consumed, everything it published is written to
// `progress`, in order after job i - 1's; what a job publishes while it still runs is
// written as soon as the consumer has reached it, and `progress` is flushed before the
// consumer sleeps and at the end. An exception from `produce` is thrown
// here, after that job's published text, when its turn comes; an exception from `consume`
// or `progress` ends the run too. Either way the workers are stopped and joined first, and
// jobs after it are not consumed. When the system can't start as many threads as asked
// for, for want of threads or of memory, the jobs run on those it could start, or one by one
// on the calling thread; the schedule's own memory, taken before any job runs, throws
// std::bad_alloc when it can't be had. `produce` must be safe to call from several threads
// at once; `consume` is only ever called from this thread.
// `before_sleep()` is called on this thread whenever the consumer is about to sleep until a
// job gets on (and is not called at the end): the time to finish work that `consume` held back.
template <typename Produce, typename Consume>
void run_in_order(std::size_t count, const Window& window, Produce&& produce, Consume&& consume,
                  ByteSink& progress, const std::function<void()>& before_sleep) {
  using Result = std::invoke_result_t<Produce&, std::size_t, JobContext&>;
  if (count == 0) return;
  detail::Schedule schedule(count, window);
  // One result place per window place; a worker fills it before it marks the job done,
  // the consumer empties it after it saw the job done.
  std::vector<std::optional<Result>> results(std::max<std::size_t>(window.items, 1));

  auto run_job = [&](std::size_t index) {
    std::exception_ptr error;
    try {
      JobContext context(schedule, index);
      try {
        results[schedule.slot_of(index)].emplace(produce(index, context));
      } catch (...) {
        error = std::current_exception();
      }
      context.progress().flush();  // what the job wrote, also before an exception
    } catch (...) {
      if (error == nullptr) error = std::current_exception();
    }
    schedule.finish(index, error);
  };
  // Stops the schedule and joins every worker however this function ends.
  struct Workers {
    detail::Schedule& schedule;
    std::vector<Thread> threads;
    ~Workers() {
      schedule.stop();
      threads.clear();
    }
  } workers{schedule, {}};
  const std::size_t n = std::min(window.threads, count);
  try {
    workers.threads.reserve(n);
    for (std::size_t t = 0; t < n && room_for_another_thread(); ++t) {
      workers.threads.emplace_back([&] {
        while (const std::optional<std::size_t> index = schedule.take()) run_job(*index);
      });
    }
  } catch (const std::system_error&) {
    // The system gives no more threads: the run goes on with those it has, or with none.
  } catch (const std::bad_alloc&) {
    // Nor the memory for another: the same.
  }
  const bool inline_jobs = workers.threads.empty();

  try {
    for (std::size_t index = 0; index < count; ++index) {
      // Without workers each job runs here, just before it is consumed.
      if (inline_jobs) run_job(*schedule.take());
      if (const std::exception_ptr error = schedule.await(index, progress, before_sleep)) {
        std::rethrow_exception(error);
      }
      std::optional<Result>& result = results[schedule.slot_of(index)];
      consume(index, std::move(*result));
      result.reset();
      schedule.release(index);
    }
  } catch (...) {
    progress.flush();
    throw;
  }
  progress.flush();
}

// The same with nothing to do before the consumer sleeps.
template <typename Produce, typename Consume>
void run_in_order(std::size_t count, const Window& window, Produce&& produce, Consume&& consume,
                  ByteSink& progress) {
  run_in_order(count, window, std::forward<Produce>(produce), std::forward<Consume>(consume),
               progress, std::function<void()>([] {}));
}

namespace detail {

// Where the progress of jobs that publish none goes.
class NoProgress final : public ByteSink {
 public:
  NoProgress() : ByteSink(16) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return true; }
};

}  // namespace detail

// The same for jobs that publish no progress text.
template <typename Produce, typename Consume>
void run_in_order(std::size_t count, const Window& window, Produce&& produce, Consume&& consume) {
  detail::NoProgress progress;
  run_in_order(count, window, std::forward<Produce>(produce), std::forward<Consume>(consume),
               progress);
}

}  // namespace corvane::pipeline
