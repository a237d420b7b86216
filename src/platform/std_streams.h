// The standard streams at start-up: descriptors 0, 1 and 2 must be open before the program
// opens any file, or a file it opens (the intermediate file above all) would take the place
// of a closed stream and receive what is written to that stream.
#pragma once

#include "platform/result.h"

namespace corvane {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Fails with the system's
// reason when one of them is closed and /dev/null can't be opened in its place.
[[nodiscard]] Result<void> ensure_standard_streams();

}  // namespace corvane
