// The classic scan of corvane-graph: a file's definitions and calls found by corvane's own
// passes, given as the facts the reader gives, so that the rest of the program need not know
// which reading made them.
#pragma once

#include <string_view>

#include "corvane_graph/model/source_file.h"

namespace corvane {

// Returns the names of `raw`, a file's bytes as stored, found by the same passes as
// Corvane's (`c_switch` as its -c). Touches nothing else, so files may be scanned at once.
[[nodiscard]] ScannedFile scan_file(std::string_view raw, bool c_switch);

}  // namespace corvane
