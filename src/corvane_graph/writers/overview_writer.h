// The overview for Graphviz: the graph aggregated into groups of functions, by input file or
// by directory, one node a group and one edge, labelled with its number of calls, from each
// group to each other group it calls into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"

namespace corvane {

struct Grouping {
  bool by_file = true;                // else by directory
  std::uint32_t directories = kNoId;  // by directory: how many names of the path; kNoId: all
};

// Returns the grouping that `text` names: "file", "dir" (a file's whole directory) or
// "dir:N" (its first N directory names, N from 1); nullopt for anything else.
[[nodiscard]] std::optional<Grouping> parse_grouping(std::string_view text);

// Returns the group of the file at `path`: the path itself, or its directory cut to
// `grouping.directories` names ("." for a file with no directory); a leading "./" is
// dropped and repeated slashes count as one.
[[nodiscard]] std::string group_of(std::string_view path, const Grouping& grouping);

// Writes the overview of the whole graph to `out` as one Graphviz digraph. A group is drawn
// when it holds a definition, labelled with its name, its functions and the calls made
// within it; calls of undefined names are left out.
void write_overview(const CallGraph& graph, const Grouping& grouping, ByteSink& out);

}  // namespace corvane
