#include "scan/comments.h"

#include <cstring>

#include "bytes/shift_jis.h"
#include "scan/blank_range.h"

namespace corvane {
namespace {

// Returns the position of the first `c` at or after `p` in the live `text`, or of its
// closing NUL when there is none.
std::size_t find_byte(std::span<const char> text, std::size_t p, char c) {
  const std::size_t end = text.size() - 1;
  const void* at = p < end ? std::memchr(text.data() + p, c, end - p) : nullptr;
  return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : end;
}

}  // namespace

std::size_t blank_block_comment(std::span<char> text, std::size_t p) {
  // The comment ends after the first `*/` whose `*` lies past the opening `/*`. Slashes are
  // rarer than stars in comment text, so the search goes from slash to slash; the comment
  // is blanked as a whole once its end is known.
  std::size_t end = p + 2;
  for (std::size_t slash = p + 3;; slash = end + 1) {
    end = find_byte(text, slash, '/');
    if (text[end] == '\0') break;
    if (text[end - 1] == '*') {
      ++end;
      break;
    }
  }
  blank_range(text, p, end);
  return end;
}

std::size_t blank_line_comment(std::span<char> text, std::size_t p) {
  std::size_t end = find_byte(text, p + 2, '\n');
  if (text[end] == '\n') ++end;  // the line end goes with the comment
  blank_range(text, p, end);
  return end;
}

std::size_t blank_literal(std::span<char> text, std::size_t p, char quote) {
  text[p++] = ' ';
  for (;;) {
    const char c = text[p];
    if (c == '\0') return p;
    text[p++] = ' ';
    if (c == '\\' || is_shift_jis_lead(c)) {
      // The escaped byte or the trail byte goes along, whatever it is.
      if (text[p] == '\0') return p;
      text[p++] = ' ';
    } else if (c == quote) {
      return p;
    }
  }
}

void blank_comments_and_literals(SourceText& source, bool c_switch) {
  const std::span<char> text = source.with_terminator().first(std::strlen(source.bytes.get()) + 1);
  std::size_t p = 0;
  for (;;) {
    // Only a slash, a quote or a backslash can start a construct.
    p += std::strcspn(text.data() + p, "/\"'\\");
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
