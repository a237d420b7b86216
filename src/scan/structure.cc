#include "scan/structure.h"

#include "scan/tokens.h"

namespace corvane {

std::size_t consume_paren_groups(std::span<char> text, std::size_t token, std::size_t open) {
  int level = 0;  // may go below zero after an unmatched ')'
  for (std::size_t q = open;; ++q) {
    const char c = text[q];
    if (c == '\0') {
      blank_range(text, token, q);
      return q;
    }
    if (c == '(') {
      ++level;
    } else if (c == ')') {
      --level;
    } else if (level == 0) {
      // The groups have ended; only a comma after them makes a declaration.
      const std::size_t after = skip_spaces(text, q);
      if (text[after] != ',') return open;
      blank_range(text, token, after + 1);
      return after + 1;
    }
    if (level > 0) text[q] = ' ';
  }
}

void filter_structure(SourceText& source) {
  const std::span<char> text = source.with_terminator();
  int depth = 0;  // brace depth; an unmatched '}' takes it below zero
  std::size_t p = 0;
  while (text[p] != '\0') {
    const std::size_t start = skip_spaces(text, p);
    const std::size_t end = scan_token(text, start);
    p = skip_spaces(text, end);
    if (text[p] != '(') {
      blank_range(text, start, end);
    } else if (depth == 0) {
      p = consume_paren_groups(text, start, p);
    }
    // Otherwise a name followed by '(' inside a body: a call, which stays.

    switch (text[p]) {
      case '(':
      case ')':
      case ',':
        text[p++] = ' ';
        break;
      case '{':
        if (depth > 0) text[p] = ' ';
        ++p;
        ++depth;
        break;
      case '}':
        --depth;
        if (depth > 0) text[p] = ' ';
        ++p;
        break;
      default:
        break;  // the next token, a blank the walk left, or the end
    }
  }
}

}  // namespace corvane
