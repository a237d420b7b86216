// A file read by corvane-graph's reader without preprocessing: lexed, its directives taken
// out, and parsed.
#pragma once

#include <string_view>

#include "corvane_graph/model/source_file.h"

namespace corvane::reader {

// Returns the names of `raw`, a file's bytes as stored, read with convert_source, lex and
// parse: the directives dropped with the code under `#if 0` (up to its #else, #elif or
// #endif), the #include and #define directives taken as the file's includes and macros,
// no macro expanded. Never fails.
[[nodiscard]] ScannedFile read_plain(std::string_view raw);

}  // namespace corvane::reader
