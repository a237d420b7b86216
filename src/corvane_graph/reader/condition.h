// The value of an #if or #elif expression when what we know of the build decides it.
#pragma once

#include <cstdint>
#include <span>

#include "corvane_graph/reader/expander.h"
#include "corvane_graph/reader/macro_definition.h"  // Truth

namespace corvane::reader {

// Returns the truth of `items`, an integer constant expression with its macros expanded
// and `defined` replaced: kUnknown when it depends on an item marked unknown (unless
// another operand decides it, as in `0 && x`), or is no valid expression.
[[nodiscard]] Truth evaluate(std::span<const Item> items);

}  // namespace corvane::reader
