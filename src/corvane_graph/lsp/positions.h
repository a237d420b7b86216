// Places in a text as the protocol gives them: a line from 0 and a character counted in
// UTF-16 code units from the line's start (or, once negotiated, in UTF-8 bytes). Lines end
// at LF, CR LF or a CR alone, as the protocol says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::lsp {

enum class Encoding { kUtf16, kUtf8 };

struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
  friend auto operator<=>(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
  // Returns true when `p` lies in the range, its end included (a cursor just after a name
  // is on it).
  [[nodiscard]] bool holds(const Position& p) const { return start <= p && p <= end; }
};

// The line starts of one text, to turn byte offsets into positions and back. Holds a view
// of the text, which must outlive it.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // Returns the position of the byte `offset` (at most the text's size).
  [[nodiscard]] Position position_of(std::size_t offset, Encoding encoding) const;

  // Returns the byte offset of `p`: a line past the last is the end of the text and a
  // character past the line's end is the line's end (before its line break), as the
  // protocol asks; a character inside a UTF-16 pair counts as the pair's end.
  [[nodiscard]] std::size_t offset_of(Position p, Encoding encoding) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;  // the offset of each line's first byte
};

// The positions of ascending byte offsets in one text, found in one walk: what a scan needs
// for the names of a file, which come in text order. Holds a view of the text, which must
// outlive it.
class PositionCursor {
 public:
  PositionCursor(std::string_view text, Encoding encoding);

  // Returns the position of `offset` (at most the text's size), as LineIndex::position_of;
  // an offset lower than the one before starts the walk again.
  [[nodiscard]] Position at(std::size_t offset);

 private:
  // Returns the offset of the next line break at or after `from`, or the text's size.
  [[nodiscard]] std::size_t next_break(std::size_t from) const;

  std::string_view text_;
  Encoding encoding_;
  bool has_cr_;  // a CR anywhere: lines may end at one
  std::uint32_t line_ = 0;
  std::size_t line_start_ = 0;
  std::size_t break_ = 0;    // the line break that ends the current line
  std::size_t counted_ = 0;  // the offset up to which the line's units are counted
  std::size_t units_ = 0;    // the units from line_start_ to counted_
};

// Returns the number of code units of `encoding` in the UTF-8 bytes `text`: a byte that
// starts no valid sequence counts as one unit, as the replacement character it decodes to.
[[nodiscard]] std::size_t units_in(std::string_view text, Encoding encoding);

// Offsets in the text that the scan reads, converted from the file's bytes (CR LF as LF,
// trigraphs as their one character, the text cut at the first 0x1A), mapped back to the
// offsets of the file's bytes. Holds views of both texts, which must outlive it.
class RawOffsets {
 public:
  RawOffsets(std::string_view raw, std::string_view converted);

  // Returns the offset in the file's bytes of `offset` in the converted text. Offsets must
  // come in ascending order; a lower one starts the walk again.
  [[nodiscard]] std::size_t raw_of(std::size_t offset);

 private:
  std::string_view raw_;
  std::string_view converted_;
  bool same_ = true;        // the converted text is a prefix of the bytes: offsets are equal
  std::size_t at_ = 0;      // converted offset reached
  std::size_t raw_at_ = 0;  // its offset in the bytes
};

}  // namespace corvane::lsp
