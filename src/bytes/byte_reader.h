// Buffered byte input with a refill hook: files are read through a large buffer, never
// one system call per byte.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace corvane {

class ByteReader {
 public:
  static constexpr int kEnd = -1;

  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  virtual ~ByteReader() = default;

  // Returns the next byte as 0..255, or kEnd at the end of input or after a read error.
  int get() {
    if (pos_ == end_ && !refill()) return kEnd;
    return static_cast<unsigned char>(*pos_++);
  }

  // Returns the bytes buffered and not yet taken, filling the buffer first when it is
  // empty; an empty span means the end of input.
  std::span<const char> peek_buffer() {
    if (pos_ == end_) refill();
    return {pos_, end_};
  }

  // Takes `n` bytes of those that peek_buffer() returned.
  void skip(std::size_t n) { pos_ += n; }

  // Moves the next bytes of input into `dest`, as many as fit; returns how many, fewer
  // only at the end of input or after a read error.
  std::size_t read_into(std::span<char> dest);

 protected:
  ByteReader() = default;

  // Moves bytes past the buffered ones straight into `dest`, when the input can do that
  // without its buffer; returns how many (0 at the end of input or after a read error).
  // By default, the buffer is refilled and copied from.
  virtual std::size_t read_unbuffered(std::span<char> dest);

  // Makes [pos_, end_) the next bytes of input; returns false at the end of input.
  virtual bool refill() = 0;

  const char* pos_ = nullptr;
  const char* end_ = nullptr;
};

// Reads from bytes in memory that outlive the reader.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}

 protected:
  bool refill() override;

 private:
  std::string_view bytes_;
  bool delivered_ = false;
};

}  // namespace corvane
