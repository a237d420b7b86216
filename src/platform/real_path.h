// Paths with every symbolic link, "." and ".." resolved, to tell whether a file lies inside
// a folder however it is named.
#pragma once

#include <string>

#include "platform/result.h"

namespace corvane {

// Returns the absolute path of the existing `path`, links resolved. Fails with the system's
// reason when `path` or a folder above it does not exist or can't be searched.
[[nodiscard]] Result<std::string> real_path(const std::string& path);

}  // namespace corvane
