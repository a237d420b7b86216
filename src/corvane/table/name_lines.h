// The intermediate file's lines of one scanned source: a definition line is '*' and the name
// before an outermost '{'; a call line is a blank and a name inside an outermost brace
// block. Each line ends with a line feed.
#pragma once

#include "bytes/byte_sink.h"
#include "scan/source_text.h"

namespace corvane {

// Writes the lines of `text`, as the structure filter left it, to `out`, in the line format
// of the intermediate file. Returns the number of definition lines written.
int emit_names(const SourceText& text, ByteSink& out);

}  // namespace corvane
