// Output delivered on a thread of its own. What the sinks of one OutputThread drain is
// written to their destinations there, in the order drained across all of them, with the
// same writes the destinations would make if written to directly; the thread that prints
// goes on meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "bytes/byte_sink.h"

namespace corvane {

class OutputThread {
 public:
  // Starts the thread; throws std::system_error when it can't, std::bad_alloc when there is
  // no memory for it. At most `limit` bytes wait to be delivered at once: a sink that drains
  // more waits for room.
  explicit OutputThread(std::size_t limit = std::size_t{8} << 20);
  OutputThread(const OutputThread&) = delete;
  OutputThread& operator=(const OutputThread&) = delete;

  // Delivers everything handed to it, then ends the thread.
  ~OutputThread();

  // Hands `bytes` on, to be written to `to` and flushed there once everything handed
  // before has been delivered. Waits while the bytes waiting fill the limit. Throws
  // std::bad_alloc, handing nothing on, when the bytes can't be copied or queued.
  void hand(ByteSink& to, std::span<const char> bytes);

  // Waits until everything handed has been delivered. Returns false when some delivery
  // to `to` failed.
  bool settle(const ByteSink& to);

 private:
  struct Delivery {
    ByteSink* to;
    std::vector<char> bytes;
  };

  // Returns true when a delivery to `to` has failed; the mutex must be held.
  bool has_failed(const ByteSink* to) const;

  void deliver_all();

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable handed_;     // a delivery waits, or the end
  std::condition_variable delivered_;  // room made, or all delivered
  std::deque<Delivery> waiting_;
  std::size_t waiting_bytes_ = 0;
  bool delivering_ = false;  // a delivery taken and not yet done
  bool ending_ = false;      // the destructor waits for the thread
  // Every destination handed to, and whether a delivery to it failed: made room for when
  // the bytes are handed, so that the delivering thread never allocates.
  std::vector<std::pair<const ByteSink*, bool>> destinations_;
  std::thread thread_;  // last: started once the rest is ready
};

// A sink that hands each buffer full, and whatever a flush finds, to an OutputThread for
// `to`. With the same capacity as `to` (which must hold at least as much), `to` makes the
// writes it would make if written to directly.
class HandedSink final : public ByteSink {
 public:
  HandedSink(OutputThread& thread, ByteSink& to, std::size_t capacity);
  HandedSink(const HandedSink&) = delete;
  HandedSink& operator=(const HandedSink&) = delete;

  // Hands on what is buffered and waits until it has been delivered.
  ~HandedSink() override;

 protected:
  bool drain(std::span<const char> bytes) override;
  bool settle() override;

 private:
  OutputThread& thread_;
  ByteSink& to_;
};

}  // namespace corvane
