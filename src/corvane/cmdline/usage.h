// The usage text.
#pragma once

#include <string>
#include <string_view>

#include "bytes/byte_sink.h"

namespace corvane {

// Returns the program name shown in the usage text: `program_path` after its directory
// part (up to its last separator), up to its first '.'.
std::string usage_name(std::string_view program_path);

// Prints the usage text for the program at `program_path` to `err`.
void print_usage(std::string_view program_path, ByteSink& err);

}  // namespace corvane
