// The directory search behind wildcard expansion; for the platform's sources only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace corvane::platform_detail {

// Returns `dir_part` followed by the name of each entry of the directory `dir_part` names
// (the current directory when it is empty) that `pattern` matches by the system's rules,
// in the order the system lists them. Fails with the system's reason when the directory
// can't be read.
[[nodiscard]] Result<std::vector<std::string>> find_matches(const std::string& dir_part,
                                                            std::string_view pattern);

}  // namespace corvane::platform_detail
