#include "scan/comments.h"

#include <cstring>

namespace corvane {
namespace {

// A Shift_JIS lead byte: the first byte of a double-byte character.
bool is_lead_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Returns the position of the first byte at or after `p` that is one of `stops` or the
// first NUL. The library search crosses long runs many bytes at a time.
std::size_t find_stop(std::span<const char> text, std::size_t p, const char* stops) {
  return p + std::strcspn(text.data() + p, stops);
}

void blank(std::span<char> text, std::size_t start, std::size_t end) {
  std::memset(text.data() + start, ' ', end - start);
}

}  // namespace

std::size_t blank_block_comment(std::span<char> text, std::size_t p) {
  // The comment is blanked as a whole once its end is known; the search for `*/` reads
  // only bytes not yet blanked, so it sees what a byte-by-byte walk would see.
  const std::size_t start = p;
  std::size_t q = p + 2;
  for (;;) {
    q = find_stop(text, q, "*");
    if (text[q] == '\0') break;
    if (text[q + 1] == '/') {
      q += 2;
      break;
    }
    ++q;
  }
  blank(text, start, q);
  return q;
}

std::size_t blank_line_comment(std::span<char> text, std::size_t p) {
  std::size_t end = find_stop(text, p + 2, "\n");
  if (text[end] == '\n') ++end;  // the line end goes with the comment
  blank(text, p, end);
  return end;
}

std::size_t blank_literal(std::span<char> text, std::size_t p, char quote) {
  text[p++] = ' ';
  for (;;) {
    const char c = text[p];
    if (c == '\0') return p;
    text[p++] = ' ';
    if (c == '\\' || is_lead_byte(c)) {
      // The escaped byte or the trail byte goes along, whatever it is.
      if (text[p] == '\0') return p;
      text[p++] = ' ';
    } else if (c == quote) {
      return p;
    }
  }
}

void blank_comments_and_literals(SourceText& source, bool c_switch) {
  const std::span<char> text = source.with_terminator();
  std::size_t p = 0;
  for (;;) {
    // Only a slash, a quote or a backslash can start a construct.
    p = find_stop(text, p, "/\"'\\");
    const char c = text[p];
    if (c == '\0') return;
    const char next = text[p + 1];
    if (c == '/' && next == '*') {
      p = blank_block_comment(text, p);
    } else if (c == '"' || c == '\'') {
      p = blank_literal(text, p, c);
    } else if (c == '\\' && next == '\n') {
      text[p] = ' ';
      text[p + 1] = ' ';
      p += 2;
    } else if (!c_switch && c == '/' && next == '/') {
      p = blank_line_comment(text, p);
    } else {
      ++p;
    }
  }
}

}  // namespace corvane
