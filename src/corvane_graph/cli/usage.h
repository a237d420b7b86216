// The texts of corvane-graph's --help and --version.
#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kGraphProgram = "corvane-graph";

// Returns the --help text.
[[nodiscard]] std::string_view graph_help_text();

// Returns the --version text.
[[nodiscard]] std::string_view graph_version_text();

}  // namespace corvane
