// The graph as JSON for scripts and editors: schema "corvane-graph", version 1
// (doc/corvane-graph-json.md). What a scan through macros finds (kinds of calls, macros,
// linkage, conditions, references) is written in members present only where they say
// something, so a graph without these facts gives the same bytes as before they existed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/macro_uses.h"
#include "corvane_graph/model/reach.h"
#include "platform/text_decoder.h"

namespace corvane {

// The part of the graph that -f, --callers or --depth asked for.
struct JsonCut {
  const Reach* reach = nullptr;
  bool callers = false;                   // walked from the start to its callers
  std::string start;                      // the -f or --callers argument as given; empty: the roots
  std::span<const FunctionId> functions;  // the definitions it named
  UndefinedId undefined = kNoId;          // or the undefined name
  std::uint32_t depth = kNoId;
  // The macro of that name, when its expansions made calls: "macro" in "selection".
  const MacroUses* macro = nullptr;
};

struct JsonOptions {
  std::string generator;           // "corvane-graph 1.07"
  bool line_comments = true;       // false under -c
  std::string encoding = "bytes";  // the --encoding given
  // --locations: each function's end line, each call's column and `base`.
  bool locations = false;
  // The absolute directory that relative paths start from; empty: none written.
  std::string base;
  const TextDecoder* decoder = nullptr;  // decodes names when the encoding is not bytes
  std::size_t threads = 1;               // threads that write the functions; 1: this one
  // The part to write; null, or a reach of the whole graph, for the whole graph.
  const JsonCut* cut = nullptr;
};

// Writes `graph` to `out` as one JSON object and a final line feed. Cannot fail; write
// errors are left in `out`.
void write_json(const CallGraph& graph, const JsonOptions& options, ByteSink& out);

}  // namespace corvane
