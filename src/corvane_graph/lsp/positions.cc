#include "corvane_graph/lsp/positions.h"

#include <algorithm>

namespace corvane::lsp {
namespace {

// Returns the length of the valid UTF-8 sequence at the start of `text`, or 0 when its
// first byte starts none.
std::size_t sequence_length(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the second byte's range
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < n) return 0;
  const auto b1 = static_cast<unsigned char>(text[1]);
  if (b1 < low || b1 > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return n;
}

}  // namespace

std::size_t units_in(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return text.size();
  std::size_t units = 0;
  while (!text.empty()) {
    // ASCII, the common case, a unit a byte.
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    units += ascii;
    text.remove_prefix(ascii);
    if (text.empty()) break;
    const std::size_t n = sequence_length(text);
    units += n == 4 ? 2 : 1;
    text.remove_prefix(n == 0 ? 1 : n);
  }
  return units;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts_.push_back(i + 1);
    } else if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    }
  }
}

Position LineIndex::position_of(std::size_t offset, Encoding encoding) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  const std::size_t start = starts_[line];
  return {static_cast<std::uint32_t>(line),
          static_cast<std::uint32_t>(units_in(text_.substr(start, offset - start), encoding))};
}

std::size_t LineIndex::offset_of(Position p, Encoding encoding) const {
  if (p.line >= starts_.size()) return text_.size();
  const std::size_t start = starts_[p.line];
  std::size_t end = p.line + 1 < starts_.size() ? starts_[p.line + 1] : text_.size();
  // The line's content ends before its line break.
  if (end > start && text_[end - 1] == '\n') --end;
  if (end > start && text_[end - 1] == '\r') --end;
  const std::string_view line = text_.substr(start, end - start);
  if (encoding == Encoding::kUtf8) return start + std::min<std::size_t>(p.character, line.size());
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < line.size() && units < p.character) {
    const std::size_t n = sequence_length(line.substr(at));
    units += n == 4 ? 2 : 1;
    at += n == 0 ? 1 : n;
  }
  return start + at;
}

PositionCursor::PositionCursor(std::string_view text, Encoding encoding)
    : text_(text), encoding_(encoding), has_cr_(text.find('\r') != std::string_view::npos) {
  break_ = next_break(0);
}

std::size_t PositionCursor::next_break(std::size_t from) const {
  const std::size_t at = has_cr_ ? text_.find_first_of("\r\n", from) : text_.find('\n', from);
  return at == std::string_view::npos ? text_.size() : at;
}

Position PositionCursor::at(std::size_t offset) {
  offset = std::min(offset, text_.size());
  if (offset < counted_ || offset < line_start_) {
    line_ = 0;
    line_start_ = counted_ = units_ = 0;
    break_ = next_break(0);
  }
  // Past the end of the current line: on to the line that holds the offset.
  while (offset > break_ && break_ < text_.size()) {
    std::size_t next = break_ + 1;
    if (text_[break_] == '\r' && next < text_.size() && text_[next] == '\n') ++next;
    if (offset < next) break;  // between the CR and the LF of a pair: the line's end
    ++line_;
    line_start_ = counted_ = next;
    units_ = 0;
    break_ = next_break(next);
  }
  const std::size_t end = std::min(offset, break_);
  // Whole sequences are counted once; one cut by `end` is counted as its bytes stand, as
  // the line index counts a prefix, and again whole when a later offset passes it.
  while (counted_ < end) {
    const auto b = static_cast<unsigned char>(text_[counted_]);
    std::size_t n = 1;
    std::size_t units = 1;
    if (b >= 0x80 && encoding_ == Encoding::kUtf16) {
      n = std::max<std::size_t>(sequence_length(text_.substr(counted_)), 1);
      units = n == 4 ? 2 : 1;
    }
    if (counted_ + n > end) break;
    counted_ += n;
    units_ += units;
  }
  const std::size_t cut = units_in(text_.substr(counted_, end - counted_), encoding_);
  return {line_, static_cast<std::uint32_t>(units_ + cut + (offset - end))};
}

RawOffsets::RawOffsets(std::string_view raw, std::string_view converted)
    : raw_(raw), converted_(converted) {
  same_ = raw.substr(0, converted.size()) == converted;
}

std::size_t RawOffsets::raw_of(std::size_t offset) {
  if (same_) return offset;
  if (offset < at_) at_ = raw_at_ = 0;
  // The conversion only drops bytes (the CR of a CR LF) or folds three into one (a
  // trigraph), so the texts are walked side by side and a difference is one of the two.
  while (at_ < offset && at_ < converted_.size() && raw_at_ < raw_.size()) {
    const bool dropped_cr = converted_[at_] != raw_[raw_at_] && raw_[raw_at_] == '\r';
    const bool trigraph = converted_[at_] != raw_[raw_at_] && !dropped_cr && raw_[raw_at_] == '?' &&
                          raw_at_ + 2 < raw_.size();
    if (!dropped_cr) ++at_;
    raw_at_ += trigraph ? 3 : 1;
  }
  // A CR dropped just before the place belongs before it.
  while (at_ == offset && raw_at_ < raw_.size() && at_ < converted_.size() &&
         raw_[raw_at_] == '\r' && converted_[at_] != '\r') {
    ++raw_at_;
  }
  return std::min(raw_at_ + (offset - at_), raw_.size());
}

}  // namespace corvane::lsp
