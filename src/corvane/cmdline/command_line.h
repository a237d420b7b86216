// The command line: options, file names and the rejections.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane/cmdline/run_options.h"

namespace corvane {

// Returns the value of a -n argument: blanks and tabs skipped, an optional sign, decimal
// digits up to the first other byte (none read as 0), taken modulo 65536 as a signed 16-bit
// number. Never overflows, whatever the length of `text`.
[[nodiscard]] int read_nest_number(std::string_view text);

// Parses `args` (the program path first) and places the intermediate file by -t and TMP,
// creating nothing. Returns nullopt after printing the reason to `err`.
[[nodiscard]] std::optional<RunOptions> parse_command_line(std::span<const std::string> args,
                                                           ByteSink& err);

}  // namespace corvane
