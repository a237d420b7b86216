// The functions nothing in the inputs uses: no call binds to them (but their own), no
// name used as a value refers to them, and they are no entry point: not `main`, not
// declared in a header that another input includes (what code outside the inputs may
// call), not named in an initializer (a callback). Each is ranked by how sure that is.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

// How sure it is that nothing uses a function, the surest first.
enum class UnusedCertainty : std::uint8_t {
  kCertain,   // static, in code every configuration compiles: no other file can use it
  kLikely,    // external but declared for no other input, or static under a condition
  kPossible,  // external under a condition, defined by a macro, or in code left out
};

struct UnusedFunction {
  FunctionId function = 0;
  UnusedCertainty certainty = UnusedCertainty::kCertain;
};

// Returns the unused functions of `graph`, the surest first, in input order within each
// rank.
[[nodiscard]] std::vector<UnusedFunction> find_unused(const CallGraph& graph);

}  // namespace corvane
