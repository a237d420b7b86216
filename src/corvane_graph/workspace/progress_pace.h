// The pace of the progress line on a terminal: a new file shown at most so often, however
// fast the files go by, since each update costs a write and a redraw.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvane {

class ProgressPace {
 public:
  // Paces updates `interval` milliseconds apart.
  explicit ProgressPace(std::uint64_t interval) : interval_(interval) {}

  // Returns true when an update may be shown at time `now` (milliseconds): the first time,
  // then once `interval` has passed since the last one shown. Safe to call from several
  // threads; of those asking at once, one is told yes.
  [[nodiscard]] bool due(std::uint64_t now) {
    std::uint64_t last = last_.load(std::memory_order_relaxed);
    while (last == kNever || now - last >= interval_ || now < last) {
      if (last_.compare_exchange_weak(last, now, std::memory_order_relaxed)) return true;
    }
    return false;
  }

 private:
  static constexpr std::uint64_t kNever = UINT64_MAX;
  const std::uint64_t interval_;
  std::atomic<std::uint64_t> last_{kNever};
};

}  // namespace corvane
