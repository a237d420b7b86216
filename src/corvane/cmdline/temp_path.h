// The path of the intermediate file, built from TMP and the chosen name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The file name used when the command line gives no -t.
inline constexpr std::string_view kDefaultTempName = "cvn19921.018";

// Returns `tmp` (the value of TMP, nullopt when it is unset) joined to `name` by the system's
// separator, which is left out when `tmp` is empty or already ends in a separator.
std::string join_temp_path(const std::optional<std::string_view>& tmp, std::string_view name);

// Returns the path of the intermediate file `name` in the directory that TMP names (the
// working directory when TMP is unset or empty). Never fails.
std::string temp_path_from_environment(std::string_view name);

}  // namespace corvane
