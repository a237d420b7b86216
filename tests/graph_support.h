// Builds call graphs from C source texts for the tests of corvane-graph's modules.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/source_file.h"
#include "scan/names.h"
#include "scan/scan_source.h"

namespace corvane::testing {

// Records the file at `path`, whose bytes as stored are `raw`, in `builder` as the next
// file, the way corvane-graph does: scanned apart by scan_file, then added by add_scanned.
inline void add_source(GraphBuilder& builder, std::string path, std::string_view raw,
                       bool c_switch) {
  add_scanned(builder, std::move(path), scan_file(raw, c_switch));
}

// Scans `raw`, the bytes of the file at `path`, and records it in `builder` straight from
// the walk over its names, interning each name as it comes: the reference that scan_file
// and add_scanned are measured by.
inline void scan_into(GraphBuilder& builder, std::string path, std::string_view raw,
                      bool c_switch) {
  builder.begin_file(std::move(path), count_disk_lines(raw));
  SourceText text = convert_source(raw);
  LineMap lines(std::string_view(text.bytes.get(), text.length));
  scan_source(text, c_switch);
  for_each_name(text, [&](std::string_view name, std::size_t offset, bool definition) {
    if (definition) {
      builder.add_definition(builder.names().intern(name), lines.line_of(offset));
    } else if (builder.in_function()) {
      builder.add_call(builder.names().intern(name), lines.line_of(offset));
    } else {
      builder.count_unowned_call();
    }
  });
  builder.end_file();
}

// Returns the graph of the files (path, text), read in order as corvane-graph reads them.
inline CallGraph graph_of(const std::vector<std::pair<std::string, std::string>>& files,
                          bool c_switch = false) {
  GraphBuilder builder;
  for (const auto& [path, text] : files) add_source(builder, path, text, c_switch);
  return builder.finish();
}

// Returns the names of `ids`, joined by blanks.
inline std::string names_of(const CallGraph& graph, const std::vector<FunctionId>& ids) {
  std::string out;
  for (const FunctionId f : ids) out += (out.empty() ? "" : " ") + std::string(graph.name_of(f));
  return out;
}

}  // namespace corvane::testing
