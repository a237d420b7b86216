// Name extraction: the definition and call lines of one filtered text. A definition line is
// '*' and the name before an outermost '{'; a call line is a blank and a name inside an
// outermost brace block. Each line ends with a line feed; keywords are never written.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "scan/source_text.h"

namespace corvane {

// Writes the line for `token` to `out`, given `next`, the first non-blank byte after it: a
// definition line when `next` is '{', a call line otherwise, and nothing for an empty token
// or a keyword. Returns 1 when it wrote a definition line, else 0.
int emit_name(std::string_view token, char next, ByteSink& out);

// Writes the lines of `text`, as the structure filter left it, to `out`. Returns the number
// of definition lines written.
int emit_names(const SourceText& text, ByteSink& out);

// The results of extract_names other than a number of definition lines.
inline constexpr int kCantCreate = -1;  // the intermediate file could not be opened
inline constexpr int kCantWrite = -2;   // the lines of the text could not all be written

// Appends the lines of `text` to the intermediate file at `temp_path`. Returns the number of
// definition lines written; kCantCreate after printing "can't create %s" when the file can't
// be opened; or kCantWrite after printing "can't write %s" when a write or the close fails,
// in which case the file is cut back to what it held before, so none of the text's lines
// remain.
int extract_names(const SourceText& text, const std::string& temp_path, ByteSink& err);

}  // namespace corvane
