// The standard streams at start-up: descriptors 0, 1 and 2 must be open before the program
// opens any file, or a file it opens (the intermediate file above all) would take the place
// of a closed stream and receive what is written to that stream.
#pragma once

#include "platform/result.h"

namespace corvane {

// Which standard streams were closed at start-up. What is written to one of them is lost,
// though the null device now takes its place.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and sets in `closed`
// which ones were. Fails with the system's reason when one of them is closed and /dev/null
// can't be opened in its place.
[[nodiscard]] Result<void> ensure_standard_streams(ClosedStreams& closed);

}  // namespace corvane
