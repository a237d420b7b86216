#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

std::optional<LineReader::Piece> LineReader::next() {
  std::size_t length = 0;
  bool line_ended = false;
  while (length < kMaxPiece && !line_ended) {
    const std::span<const char> ahead = in_.peek_buffer();
    if (ahead.empty()) break;
    std::size_t take = std::min(ahead.size(), kMaxPiece - length);
    if (const void* lf = std::memchr(ahead.data(), '\n', take)) {
      take = static_cast<std::size_t>(static_cast<const char*>(lf) - ahead.data()) + 1;
      line_ended = true;
    }
    std::memcpy(buffer_.data() + length, ahead.data(), take);
    in_.skip(take);
    length += take;
  }
  if (length == 0) return std::nullopt;
  const Piece piece{{buffer_.data(), length}, !at_line_start_};
  at_line_start_ = line_ended;
  return piece;
}

}  // namespace corvane
