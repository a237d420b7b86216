#include "corvane/table/line_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

std::optional<LineReader::Piece> LineReader::next() {
  // Most pieces lie whole in the input's buffer: they are handed out where they stand.
  const std::span<const char> buffered = in_.peek_buffer();
  if (buffered.empty()) return std::nullopt;
  const std::size_t reach = std::min(buffered.size(), kMaxPiece);
  const void* lf = std::memchr(buffered.data(), '\n', reach);
  if (lf != nullptr || reach == kMaxPiece) {
    const std::size_t length =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffered.data()) + 1
                      : kMaxPiece;
    in_.skip(length);
    const Piece piece{{buffered.data(), length}, !at_line_start_};
    at_line_start_ = lf != nullptr;
    return piece;
  }

  // A piece that runs past the end of the buffer is gathered in the line buffer.
  std::size_t length = 0;
  bool line_ended = false;
  while (length < kMaxPiece && !line_ended) {
    const std::span<const char> ahead = in_.peek_buffer();
    if (ahead.empty()) break;
    std::size_t take = std::min(ahead.size(), kMaxPiece - length);
    if (const void* end = std::memchr(ahead.data(), '\n', take)) {
      take = static_cast<std::size_t>(static_cast<const char*>(end) - ahead.data()) + 1;
      line_ended = true;
    }
    std::memcpy(buffer_.data() + length, ahead.data(), take);
    in_.skip(take);
    length += take;
  }
  const Piece piece{{buffer_.data(), length}, !at_line_start_};
  at_line_start_ = line_ended;
  return piece;
}

}  // namespace corvane
