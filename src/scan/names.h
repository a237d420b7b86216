// Name extraction: the definition and call lines of one filtered text.
#pragma once

#include <string>

#include "platform/byte_sink.h"
#include "scan/source_text.h"

namespace corvane {

// Appends the lines of `text` to the intermediate file at `temp_path`. Returns the number of
// definition lines written, or -1 after printing "can't create %s" when it can't be opened.
int extract_names(const SourceText& text, const std::string& temp_path, ByteSink& err);

}  // namespace corvane
