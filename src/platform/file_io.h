// Terminal tests and the system's texts of errors for corvane-graph (its inputs are in
// platform/input_files.h, its output files in platform/output_file.h).
#pragma once

#include <string>

#include "platform/result.h"

namespace corvane {

// Returns true when the descriptor `fd` is a terminal (on Windows, a console that takes the
// terminal's escape sequences).
[[nodiscard]] bool is_terminal(int fd);

// Returns the strerror text of the error number `number`.
[[nodiscard]] std::string error_text(int number);

}  // namespace corvane
