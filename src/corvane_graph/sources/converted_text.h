// A source file's text as both readings take it: converted as Corvane reads a source file.
#pragma once

#include <string_view>

#include "scan/source_text.h"

namespace corvane {

// Returns `raw` converted as Corvane reads a source file: CR LF to LF, the input ended at the
// first 0x1A, trigraphs replaced, a terminator after the text.
[[nodiscard]] SourceText convert_source(std::string_view raw);

}  // namespace corvane
