#include "scan/names.h"

#include <memory>

#include "platform/files.h"
#include "scan/keywords.h"
#include "scan/tokens.h"

namespace corvane {

int emit_name(std::string_view token, char next, ByteSink& out) {
  if (token.empty() || is_keyword(token)) return 0;
  const bool definition = next == '{';
  out.put(definition ? '*' : ' ');
  out.write(token);
  out.put('\n');
  return definition ? 1 : 0;
}

int emit_names(const SourceText& source, ByteSink& out) {
  const std::span<const char> text = source.with_terminator();
  int depth = 0;  // brace depth; an unmatched '}' takes it below zero
  int defined = 0;
  std::size_t p = 0;
  while (text[p] != '\0') {
    const std::size_t start = skip_spaces(text, p);
    const std::size_t end = scan_token(text, start);
    p = skip_spaces(text, end);
    const char next = text[p];
    // The depth changes only after the token before a brace has been judged.
    if (next == '{' || depth > 0) {
      defined += emit_name({text.data() + start, end - start}, next, out);
    }
    if (next == '{') {
      ++depth;
      ++p;
    } else if (next == '}') {
      --depth;
      ++p;
    }
  }
  return defined;
}

int extract_names(const SourceText& text, const std::string& temp_path, ByteSink& err) {
  const std::unique_ptr<FdSink> file = FdSink::open_append(temp_path);
  if (file == nullptr) {
    report(err, {"can't create ", temp_path, "\n"});
    return -1;
  }
  const int defined = emit_names(text, *file);
  // Write errors go unreported: the count says how many definition lines were sent.
  file->close();
  return defined;
}

}  // namespace corvane
