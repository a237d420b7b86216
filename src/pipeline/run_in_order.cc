#include "pipeline/run_in_order.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace corvane::pipeline::detail {
namespace {

// How long the consumer spins, yielding, before it sleeps until a worker wakes it.
constexpr std::chrono::microseconds kSpin{50};

}  // namespace

Schedule::Schedule(std::size_t count, const Window& window)
    : count_(count),
      items_(std::max<std::size_t>(window.items, 1)),
      bytes_(window.bytes),
      slots_(items_) {}

std::optional<std::size_t> Schedule::take() {
  std::unique_lock lock(mutex_);
  ++waiting_for_room_;
  room_.wait(lock, [&] { return stopped_ || started_ == count_ || started_ < consumed_ + items_; });
  --waiting_for_room_;
  if (stopped_ || started_ == count_) return std::nullopt;
  return started_++;
}

void Schedule::publish(std::size_t index, std::span<const char> text) {
  bool awaited = false;
  {
    const std::lock_guard lock(mutex_);
    slots_[slot_of(index)].published.append(text.data(), text.size());
    events_.fetch_add(1, std::memory_order_relaxed);
    awaited = index == awaited_;
  }
  if (awaited) consumer_.notify_one();
}

bool Schedule::reserve(std::size_t index, std::size_t bytes) {
  std::unique_lock lock(mutex_);
  // The oldest job never waits: the consumer waits for it, and only its end frees room.
  ++waiting_for_budget_;
  budget_.wait(lock, [&] {
    return stopped_ || index == consumed_ || (reserved_ <= bytes_ && bytes <= bytes_ - reserved_);
  });
  --waiting_for_budget_;
  if (stopped_) return false;
  reserved_ += bytes;
  slots_[slot_of(index)].reserved += bytes;
  return true;
}

void Schedule::finish(std::size_t index, std::exception_ptr error) {
  bool awaited = false;
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[slot_of(index)];
    slot.done = true;
    slot.error = std::move(error);
    events_.fetch_add(1, std::memory_order_relaxed);
    awaited = index == awaited_;
  }
  if (awaited) consumer_.notify_one();
}

std::exception_ptr Schedule::await(std::size_t index, ByteSink& progress,
                                   const std::function<void()>& before_sleep) {
  Slot& slot = slots_[slot_of(index)];
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!slot.published.empty()) {
      // Written outside the lock, so that the job can go on publishing meanwhile.
      std::string text = std::exchange(slot.published, std::string());
      lock.unlock();
      progress.write(text);
      lock.lock();
      continue;
    }
    if (slot.done) return slot.error;
    // Jobs end every few microseconds when many workers run; a short spin catches the next
    // event without the cost of sleeping and being woken, which dwarfs a job on some machines.
    const std::uint64_t seen = events_.load(std::memory_order_relaxed);
    lock.unlock();
    const auto spin_end = std::chrono::steady_clock::now() + kSpin;
    while (events_.load(std::memory_order_relaxed) == seen &&
           std::chrono::steady_clock::now() < spin_end) {
      std::this_thread::yield();
    }
    lock.lock();
    if (slot.done || !slot.published.empty()) continue;
    // What the consumer has written must be seen before it waits, however long that is.
    lock.unlock();
    before_sleep();
    progress.flush();
    lock.lock();
    awaited_ = index;
    consumer_.wait(lock, [&] { return slot.done || !slot.published.empty(); });
    awaited_ = SIZE_MAX;
  }
}

void Schedule::release(std::size_t index) {
  bool room = false;
  bool budget = false;
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[slot_of(index)];
    reserved_ -= slot.reserved;
    // The place is empty again for the job `items_` further on, which may not have started
    // when the consumer comes to wait for it.
    slot = Slot();
    consumed_ = index + 1;
    // Workers that wait for room are woken when half the window is free, not at every
    // place: each then starts several jobs for one wake-up.
    const std::size_t places = consumed_ + items_ - started_;
    room = waiting_for_room_ > 0 && places >= std::min((items_ + 1) / 2, count_ - started_);
    budget = waiting_for_budget_ > 0;
  }
  if (room) room_.notify_all();
  if (budget) budget_.notify_all();
}

void Schedule::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  room_.notify_all();
  budget_.notify_all();
  consumer_.notify_all();
}

}  // namespace corvane::pipeline::detail
