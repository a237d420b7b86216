// The texts of corvane-graph's --help and --version.
#pragma once

#include <string_view>

#include "corvane_graph/workspace/messages.h"  // kGraphProgram

namespace corvane {

// Returns the --help text.
[[nodiscard]] std::string_view graph_help_text();

// Returns the --version text.
[[nodiscard]] std::string_view graph_version_text();

}  // namespace corvane
