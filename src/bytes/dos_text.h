// Reading a file as an MS-DOS text file: a CR LF pair arrives as one LF, a CR before any
// other byte (or at the very end) arrives as it stands, and the first 0x1A ends the input.
// One delivered byte can be pushed back.
#pragma once

#include <cstddef>
#include <span>

#include "bytes/byte_reader.h"

namespace corvane {

class DosTextReader {
 public:
  static constexpr int kEnd = ByteReader::kEnd;

  // Reads through `raw`, which must outlive this reader.
  explicit DosTextReader(ByteReader& raw) : raw_(raw) {}

  // Returns the next delivered byte as 0..255, or kEnd at the end of input (the end of the
  // raw bytes, a read error, or the first 0x1A).
  int get() {
    if (pushed_ != kNone) {
      const int c = pushed_;
      pushed_ = kNone;
      return c;
    }
    if (plain_left_ > 0) {
      --plain_left_;
      return raw_.get();
    }
    return get_slow();
  }

  // Pushes back `c`, a byte that get() delivered, so that the next get() delivers it again.
  // At most one byte can be pushed back at a time; pushing back kEnd does nothing.
  void unget(int c) {
    if (c != kEnd) pushed_ = c;
  }

  // Returns the bytes that the next reads would deliver unchanged, taken straight from the
  // raw buffer: none of them is a CR or 0x1A. Empty when a byte is pushed back, when the next
  // raw byte needs converting, or at the end of input; get() then delivers the next byte.
  std::span<const char> plain_run();

  // Takes the first `n` bytes of those that plain_run() returned.
  void skip(std::size_t n) {
    raw_.skip(n);
    plain_left_ -= n;
  }

 private:
  static constexpr int kNone = -2;

  int get_slow();

  ByteReader& raw_;
  int pushed_ = kNone;
  std::size_t plain_left_ = 0;  // raw bytes from the read position known to need no conversion
  bool ended_ = false;
};

}  // namespace corvane
