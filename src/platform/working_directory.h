// The directory that relative paths start from.
#pragma once

#include <string>

#include "platform/result.h"

namespace corvane {

// Returns the absolute path of the current working directory. Fails when the system can't
// tell it (it was removed, or a part of its path may not be read).
[[nodiscard]] Result<std::string> current_directory();

}  // namespace corvane
