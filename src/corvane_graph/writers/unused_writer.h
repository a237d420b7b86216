// The functions nothing uses, one a line as a compiler writes its warnings, for an
// editor's list of places: "PATH:LINE: NAME (CERTAINTY: REASON)".
#pragma once

#include <span>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/unused.h"

namespace corvane {

// Writes each of `unused` in its order to `out`: its definition's path and line, its name,
// and how sure it is with the reason ("certain: static, nothing uses it", "likely: external,
// no other input includes a declaration of it", ...).
// Returns how sure it is that nothing uses `fn` with the reason, as write_unused writes it;
// "possible: defined by the macro " is followed by the macro's name.
[[nodiscard]] std::string_view unused_reason(const Function& fn, UnusedCertainty certainty);

void write_unused(const CallGraph& graph, std::span<const UnusedFunction> unused, ByteSink& out);

}  // namespace corvane
