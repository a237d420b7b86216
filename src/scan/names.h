// Name extraction: the definition and call lines of one filtered text. A definition line is
// '*' and the name before an outermost '{'; a call line is a blank and a name inside an
// outermost brace block. Each line ends with a line feed; keywords are never written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "platform/files.h"
#include "scan/keywords.h"
#include "scan/source_text.h"
#include "scan/tokens.h"

namespace corvane {

// Writes the line for `token` to `out`, given `next`, the first non-blank byte after it: a
// definition line when `next` is '{', a call line otherwise, and nothing for an empty token
// or a keyword. Returns 1 when it wrote a definition line, else 0.
int emit_name(std::string_view token, char next, ByteSink& out);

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

// Writes the lines of `text`, as the structure filter left it, to `out`. Returns the number
// of definition lines written.
int emit_names(const SourceText& text, ByteSink& out);

// The results of extract_names other than a number of definition lines.
inline constexpr int kCantCreate = -1;  // the intermediate file could not be opened
inline constexpr int kCantWrite = -2;   // the lines of the text could not all be written

// The intermediate file, opened for appending when the first text comes and kept open for
// the texts after it, so that a run over many files does not open and close it for each.
class NameFile {
 public:
  explicit NameFile(std::string temp_path) : path_(std::move(temp_path)) {}

  // Appends the lines of `text` and hands them to the system. Returns the number of
  // definition lines written; kCantCreate after printing "can't create %s" when the file
  // can't be opened; or kCantWrite after printing "can't write %s" when a write fails, in
  // which case the file is cut back to what it held before, so none of the text's lines
  // remain, and it is opened afresh for the next text.
  int append(const SourceText& text, ByteSink& err);

 private:
  std::string path_;
  std::unique_ptr<FdSink> file_;
};

// Appends the lines of `text` to the intermediate file at `temp_path`, opening and closing
// it. Returns what NameFile::append returns.
int extract_names(const SourceText& text, const std::string& temp_path, ByteSink& err);

}  // namespace corvane
