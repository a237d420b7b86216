// The html format of corvane-graph: one self-contained page that shows the graph in a browser,
// with the graph's data (and, on request, the sources) inside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/writers/overview_writer.h"
#include "platform/text_decoder.h"

namespace corvane {

struct PageOptions {
  std::string generator;                 // "corvane-graph 1.07"
  std::string title;                     // --title; empty: the inputs' common directory
  std::string link;                      // --link template, checked by the caller; may be empty
  bool embed_sources = false;            // --embed-sources: each scanned file, gzipped
  bool line_comments = true;             // false under -c
  const TextDecoder* decoder = nullptr;  // decodes names when the encoding is not bytes
  std::size_t threads = 1;               // threads that read and compress the sources
  std::optional<Grouping> group;         // --group: the page opens on the overview so grouped
};

// Writes the page of `graph` to `out` and flushes it. The data stands in script elements as
// web/decode.js and web/graph.js read it: columns of numbers and arrays of names and paths in
// one JSON object, every string with `<`, `>`, `&`, U+2028 and U+2029 as \u escapes so that
// nothing can end its element; names and paths that are no UTF-8 with each bad byte
// replaced, and their bytes in hexadecimal beside. Returns false when a write to `out` failed.
[[nodiscard]] bool write_html_page(const CallGraph& graph, const PageOptions& options,
                                   ByteSink& out);

// Returns the page's default title: the directory that holds every file of `graph`, or the
// name of the current directory when that is it, or "corvane-graph" when there is none.
[[nodiscard]] std::string default_page_title(const CallGraph& graph);

// Writes `text` (UTF-8) to `out` as a JSON string that can stand inside a script element.
void write_script_safe_string(std::string_view text, ByteSink& out);

}  // namespace corvane
