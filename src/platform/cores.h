// How many processors this process may run on.
#pragma once

#include <cstddef>

#include "platform/result.h"

namespace corvane {

// Returns the processors the system lets this process run on: fewer than the machine's
// when it is confined to some (taskset, a container's CPU set). Fails when the system
// can't tell.
[[nodiscard]] Result<std::size_t> usable_cores();

}  // namespace corvane
