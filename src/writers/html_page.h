// The html format of corvane-graph: one self-contained page that shows the graph in a browser,
// with the graph's JSON inside it.
#pragma once

#include <string_view>

#include "platform/byte_sink.h"

namespace corvane {

// Writes `json` to `out` so that it can stand inside a script element: `<`, `>` and `&`, and
// U+2028 and U+2029, become \u escapes, and white space between tokens is dropped. In JSON
// text those characters occur only inside strings, where the escape means the same
// character, so the result parses to the same value; with no `<` left, nothing in it can end
// the element. Returns false when a write to `out` failed.
[[nodiscard]] bool write_script_safe_json(std::string_view json, ByteSink& out);

// Writes the whole page with `json` (the graph as corvane-graph's JSON writer makes it)
// embedded, and flushes `out`. Returns false when a write to `out` failed.
[[nodiscard]] bool write_html_page(std::string_view json, ByteSink& out);

}  // namespace corvane
