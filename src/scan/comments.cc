#include "scan/comments.h"

namespace corvane {
namespace {

// A Shift_JIS lead byte: the first byte of a double-byte character.
bool is_lead_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::size_t blank_block_comment(std::span<char> text, std::size_t p) {
  text[p] = ' ';
  text[p + 1] = ' ';
  p += 2;
  for (;;) {
    if (text[p] == '\0') return p;
    if (text[p] == '*' && text[p + 1] == '/') {
      text[p] = ' ';
      text[p + 1] = ' ';
      return p + 2;
    }
    text[p++] = ' ';
  }
}

std::size_t blank_line_comment(std::span<char> text, std::size_t p) {
  text[p] = ' ';
  text[p + 1] = ' ';
  p += 2;
  for (;;) {
    const char c = text[p];
    if (c == '\0') return p;
    text[p++] = ' ';
    if (c == '\n') return p;  // the line end goes with the comment
  }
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
  while (text[p] != '\0') {
    const char c = text[p];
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
