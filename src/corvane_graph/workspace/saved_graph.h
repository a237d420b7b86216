// A bound call graph as a saved index keeps it, so that a later run answers from it without
// reading or binding anything: its arrays one after another, each a count and then its items
// field by field as little-endian numbers, so that reading one back is a copy of its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

// Appends `graph` in the saved form to `out`.
void encode_graph(const CallGraph& graph, std::string& out);

// Returns the graph `bytes` hold; nullopt when they are not one encode_graph wrote, or its
// numbers do not fit together (an index that lies outside its array).
[[nodiscard]] std::optional<CallGraph> decode_graph(std::string_view bytes);

}  // namespace corvane
