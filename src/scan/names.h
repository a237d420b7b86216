// Name extraction: the definition and call lines of one filtered text. A definition line is
// '*' and the name before an outermost '{'; a call line is a blank and a name inside an
// outermost brace block. Each line ends with a line feed; keywords are never written.
#pragma once

#include <string_view>

#include "bytes/byte_sink.h"
#include "scan/keywords.h"
#include "scan/source_text.h"
#include "scan/tokens.h"

namespace corvane {

// Calls `visit(name, offset, definition)` for each name of `text`, as the structure filter
// left it, that gets a line, in text order: `offset` is the name's first byte in the text and
// `definition` is true for a name before an outermost '{'. Keywords and empty tokens are
// passed over. This is the one walk that decides what the names of a text are.
template <typename Visit>
void for_each_name(const SourceText& source, Visit&& visit) {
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
      ++depth;
      ++p;
    } else if (next == '}') {
      --depth;
      ++p;
    }
  }
}

// Writes the lines of `text`, as the structure filter left it, to `out`, in the line format
// of the intermediate file. Returns the number of definition lines written.
int emit_names(const SourceText& text, ByteSink& out);

}  // namespace corvane
