// The html format of corvane-graph: one self-contained page that shows the graph in a browser,
// with the graph's data inside it.
#pragma once

#include <string_view>

#include "bytes/byte_sink.h"

namespace corvane {

// Writes the graph `json` (corvane-graph's JSON, schema version 1) to `out` as the page
// embeds it: without white space and without the members the page derives from others (the
// `id` of each function and undefined name, which is its index; their `callers`, which the
// calls give; the `name` and `name_hex` of each call, which are those of the function or
// undefined name it refers to; and a call's `"to": null`, the mark of a call to an undefined
// name, which its `undefined` member gives), and with `<`, `>`, `&`, U+2028 and U+2029 inside
// strings written as \u escapes, so that nothing in it can end the script element it stands in.
// Every other member, string and number is written as it stands. Returns false when `json` is not
// valid JSON (the output then stops where the fault was found) or when a write to `out` failed.
[[nodiscard]] bool write_page_data(std::string_view json, ByteSink& out);

// Writes the whole page with the graph `json` embedded as write_page_data does, and flushes
// `out`. Returns false when `json` is not valid JSON or a write to `out` failed.
[[nodiscard]] bool write_html_page(std::string_view json, ByteSink& out);

}  // namespace corvane
