// One file's definitions and calls with the exact places of their names, found by the same
// passes as the batch run's graph: the text converted, filtered and walked name by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/lsp/positions.h"

namespace corvane::lsp {

struct FileScan {
  struct Definition {
    std::uint32_t name = 0;         // into `names`
    Range range;                    // of the defined name
    std::uint32_t calls_begin = 0;  // [begin, end) in `calls`: the calls of its body
    std::uint32_t calls_end = 0;
  };
  struct Call {
    std::uint32_t name = 0;  // into `names`
    Range range;
    std::uint32_t owner = 0;  // the definition whose body holds it
  };
  std::vector<std::string> names;  // each distinct name once, in the order they first come
  std::vector<Definition> definitions;
  std::vector<Call> calls;  // text order; calls before the first definition are left out
};

// Returns the definitions and calls of `raw`, a file's bytes, with places in `encoding`.
// Touches nothing else, so that files may be scanned at once on several threads.
[[nodiscard]] FileScan scan_text(std::string_view raw, Encoding encoding);

}  // namespace corvane::lsp
