// Standard input and output as the two ends of a message channel with another program (an
// editor that runs a server): raw bytes, unbuffered, in binary on every system.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace corvane {

// Sets both streams to binary and makes a write to a reader that has gone fail instead of
// ending the process. Call once before the first read or write. Cannot fail.
void prepare_standard_pipes();

// Reads what standard input has, at most dest.size() bytes, waiting for at least one.
// Returns 0 at the end of input; fails with the system's reason on a read error.
[[nodiscard]] Result<std::size_t> read_standard_input_some(std::span<char> dest);

// Returns true when a read of standard input would not wait: bytes are there, or its end.
// False where the system can't tell without waiting. Never fails.
[[nodiscard]] bool standard_input_ready();

// Writes all of `bytes` to standard output at once, unbuffered. Fails with the system's
// reason, as when the reader has gone.
[[nodiscard]] Result<void> write_standard_output_all(std::string_view bytes);

}  // namespace corvane
