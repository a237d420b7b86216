// Line input through a fixed buffer: lines that fit are read whole with their line end,
// longer ones arrive in pieces of the buffer's size less one byte, and no piece ever
// reaches past its line's end. The intermediate file is read back so.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "bytes/byte_reader.h"
#include "corvane/table/line_format.h"
#include "platform/intermediate_file.h"

namespace corvane {

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = kLineBufferSize;
  static constexpr std::size_t kMaxPiece = kBufferSize - 1;

  struct Piece {
    std::string_view bytes;  // 1 to kMaxPiece bytes; ends with LF when it ends its line
    bool continues_line;     // true when earlier bytes of the same line came before
  };

  explicit LineReader(ByteReader& in) : in_(in) {}

  // Returns the next piece of input, which stays valid until the next call: a whole line
  // of at most kMaxPiece bytes with its LF, the next kMaxPiece bytes of a longer line, or
  // the last bytes of the input when they lack an LF. Returns nullopt at the end of input
  // or after a read error.
  std::optional<Piece> next();

 private:
  ByteReader& in_;
  std::array<char, kBufferSize> buffer_{};
  bool at_line_start_ = true;
};

}  // namespace corvane
