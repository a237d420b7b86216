#include "pipeline/output_thread.h"

#include <algorithm>
#include <new>
#include <utility>

namespace corvane {

OutputThread::OutputThread(std::size_t limit) : limit_(limit), thread_([this] { deliver_all(); }) {}

OutputThread::~OutputThread() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  handed_.notify_one();
  thread_.join();
}

void OutputThread::hand(ByteSink& to, std::span<const char> bytes) {
  Delivery delivery{&to, std::vector<char>(bytes.begin(), bytes.end())};
  {
    std::unique_lock lock(mutex_);
    const auto known =
        std::find_if(destinations_.begin(), destinations_.end(),
                     [&](const auto& destination) { return destination.first == &to; });
    if (known == destinations_.end()) destinations_.emplace_back(&to, false);
    // A delivery larger than the limit goes through alone.
    delivered_.wait(lock,
                    [&] { return waiting_bytes_ == 0 || waiting_bytes_ + bytes.size() <= limit_; });
    waiting_.push_back(std::move(delivery));  // counted only once it is queued
    waiting_bytes_ += bytes.size();
  }
  handed_.notify_one();
}

bool OutputThread::settle(const ByteSink& to) {
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [&] { return waiting_.empty() && !delivering_; });
  return !has_failed(&to);
}

bool OutputThread::has_failed(const ByteSink* to) const {
  const auto known = std::find_if(destinations_.begin(), destinations_.end(),
                                  [&](const auto& destination) { return destination.first == to; });
  return known != destinations_.end() && known->second;
}

void OutputThread::deliver_all() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Everything handed is delivered before the thread ends.
    handed_.wait(lock, [&] { return !waiting_.empty() || ending_; });
    if (waiting_.empty()) return;
    Delivery delivery = std::move(waiting_.front());
    waiting_.pop_front();
    delivering_ = true;
    lock.unlock();
    delivery.to->write({delivery.bytes.data(), delivery.bytes.size()});
    const bool ok = delivery.to->flush();
    lock.lock();
    delivering_ = false;
    waiting_bytes_ -= delivery.bytes.size();
    if (!ok) {
      for (auto& destination : destinations_) {
        if (destination.first == delivery.to) destination.second = true;
      }
    }
    delivered_.notify_all();
  }
}

HandedSink::HandedSink(OutputThread& thread, ByteSink& to, std::size_t capacity)
    : ByteSink(capacity), thread_(thread), to_(to) {}

HandedSink::~HandedSink() {
  (void)finish();
}

bool HandedSink::drain(std::span<const char> bytes) {
  try {
    thread_.hand(to_, bytes);
    return true;
  } catch (const std::bad_alloc&) {
    // No memory for the copy: written here, once everything handed before is delivered.
    (void)thread_.settle(to_);
    to_.write({bytes.data(), bytes.size()});
    return to_.flush();
  }
}

bool HandedSink::settle() {
  return thread_.settle(to_);
}

}  // namespace corvane
