// Name extraction: the names of one filtered text, each a definition (the name before an
// outermost '{') or a call (a name inside an outermost brace block); keywords are never
// names.
#pragma once

#include <string_view>

#include "scan/keywords.h"
#include "scan/source_text.h"
#include "scan/tokens.h"

namespace corvane {

// Calls `visit(name, offset, definition)` for each name of `text`, as the structure filter
// left it, that gets a line, in text order: `offset` is the name's first byte in the text and
// `definition` is true for a name before an outermost '{'. Keywords and empty tokens are
// passed over. This is the one walk that decides what the names of a text are.
// `brace(offset, open)` is called for each brace that counts, in the same order, `open`
// true for '{'.
template <typename Visit, typename Brace>
void for_each_name(const SourceText& source, Visit&& visit, Brace&& brace) {
  const std::span<const char> text = source.with_terminator();
  int depth = 0;  // brace depth; an unmatched '}' takes it below zero
  std::size_t p = 0;
  while (text[p] != '\0') {
    const std::size_t start = skip_spaces(text, p);
    const std::size_t end = scan_token(text, start);
    p = skip_spaces(text, end);
    const char next = text[p];
    // The depth changes only after the token before a brace has been judged.
    if ((next == '{' || depth > 0) && end > start) {
      const std::string_view token(text.data() + start, end - start);
      if (!is_keyword(token)) visit(token, start, next == '{');
    }
    if (next == '{') {
      brace(p, true);
      ++depth;
      ++p;
    } else if (next == '}') {
      brace(p, false);
      --depth;
      ++p;
    }
  }
}

template <typename Visit>
void for_each_name(const SourceText& source, Visit&& visit) {
  for_each_name(source, visit, [](std::size_t, bool) {});
}

}  // namespace corvane
