// Buffered byte output: the one way Corvane writes the tree, the messages and the
// intermediate file. A sink remembers whether any write failed, so callers can tell a
// complete output from a short one.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

class ByteSink {
 public:
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  virtual ~ByteSink() = default;

  // Appends one byte.
  void put(char c) {
    if (pos_ == capacity_) spill();
    buffer_[pos_++] = c;
  }

  // Appends the bytes of `text`.
  void write(std::string_view text) {
    if (text.size() <= capacity_ - pos_) {
      copy(buffer_.get() + pos_, text.data(), text.size());
      pos_ += text.size();
    } else {
      write_through(text);
    }
  }

  // Hands every buffered byte on; returns false if this or any earlier write failed.
  bool flush();

  // Hands every buffered byte on and waits until all of them have reached the destination;
  // returns false if this or any earlier write failed.
  bool finish() {
    const bool flushed = flush();
    return settle() && flushed;
  }

  // Returns true while no write has failed.
  bool ok() const { return ok_; }

  // Returns how many bytes the sink buffers before it hands them on.
  std::size_t capacity() const { return capacity_; }

 protected:
  explicit ByteSink(std::size_t capacity);

  // Delivers `bytes` to the destination; returns false when they could not all be written.
  virtual bool drain(std::span<const char> bytes) = 0;

  // Waits until every byte drained has reached the destination; returns false when some
  // did not. A sink whose drain delivers at once has nothing to wait for.
  virtual bool settle() { return true; }

 private:
  // Copies `n` bytes. Most texts written are names and glyphs of a few bytes: up to 16 are
  // moved by two fixed-size copies that may overlap, without a call of the library.
  static void copy(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 16) {
      std::memcpy(to, from, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  void spill();
  void write_through(std::string_view text);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Collects everything written in memory: the lines of a source scanned ahead, and the output
// of tests, benchmarks and fuzzers.
class StringSink final : public ByteSink {
 public:
  StringSink() : ByteSink(4096) {}

  // Returns everything written so far.
  const std::string& str() {
    flush();
    return text_;
  }

  // Returns everything written so far, leaving the sink empty.
  std::string take() {
    flush();
    return std::exchange(text_, std::string());
  }

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  std::string text_;
};

// Takes no byte: every write fails. It stands for a standard stream that was closed when the
// program started, so that what is written there is known to be lost.
class LostSink final : public ByteSink {
 public:
  LostSink() : ByteSink(4096) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return false; }
};

// Writes a message made of `parts` to `err` and flushes it at once, so that messages reach
// the user in order with the program's progress. Every message of Corvane goes through here.
void report(ByteSink& err, std::initializer_list<std::string_view> parts);

}  // namespace corvane
