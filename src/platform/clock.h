// The time a run has been going, for pacing what it shows while it works.
#pragma once

#include <cstdint>

namespace corvane {

// Returns milliseconds on a clock that only moves forward, from an arbitrary start; the
// system's monotonic clock, which no change of the date moves. Cannot fail.
[[nodiscard]] std::uint64_t monotonic_milliseconds();

}  // namespace corvane
