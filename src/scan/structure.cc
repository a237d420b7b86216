#include "scan/structure.h"

#include <cstring>

#include "scan/tokens.h"

namespace corvane {
namespace {

// Filters from `p`, which lies inside a brace block at `depth` (above zero), to the '}'
// that closes the outermost block or to the end of the text. Returns the position after
// that '}' (the depth is then 0) or of the terminator, and updates `depth`.
//
// Inside a block the main loop below keeps only the names followed by '(' after blanks,
// and the '}' that closes the outermost block; everything else becomes blank. So this
// jumps from one '(', '{' or '}' to the next, and at a '(' keeps the name that stands
// before it: tokens are maximal runs of name bytes, so the run that ends before the
// blanks before the '(' is the token that the main loop would have kept. The bytes from
// `open` on have not been written yet, and no search looks back past it.
std::size_t filter_block(std::span<char> text, std::size_t p, int& depth) {
  std::size_t open = p;
  for (;;) {
    const std::size_t q = p + std::strcspn(text.data() + p, "({}");
    switch (text[q]) {
      case '(': {
        std::size_t end = q;
        while (end > open && text[end - 1] == ' ') --end;
        std::size_t start = end;
        while (start > open && !is_token_end(text[start - 1])) --start;
        blank_range(text, open, start);
        text[q] = ' ';
        break;
      }
      case '{':
        ++depth;
        blank_range(text, open, q + 1);
        break;
      case '}':
        if (--depth == 0) {
          blank_range(text, open, q);
          return q + 1;
        }
        blank_range(text, open, q + 1);
        break;
      default:  // the end of the text
        blank_range(text, open, q);
        return q;
    }
    open = p = q + 1;
  }
}

}  // namespace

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
    if (depth > 0) {
      p = filter_block(text, p, depth);
      continue;
    }
    // From here on the depth is 0 or below, so every brace met below stays.
    const std::size_t start = skip_spaces(text, p);
    const std::size_t end = scan_token(text, start);
    p = skip_spaces(text, end);
    if (text[p] != '(') {
      blank_range(text, start, end);
    } else if (depth == 0) {
      p = consume_paren_groups(text, start, p);
    }
    // Otherwise a name followed by '(' after an unmatched '}': it stays.

    switch (text[p]) {
      case '(':
      case ')':
      case ',':
        text[p++] = ' ';
        break;
      case '{':
        ++p;
        ++depth;
        break;
      case '}':
        --depth;
        ++p;
        break;
      default:
        break;  // the next token, a blank the walk left, or the end
    }
  }
}

}  // namespace corvane
