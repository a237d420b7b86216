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
  // Each distinct name once, in the order they first come: its bytes in `bytes` and its
  // NameTable::hash_of, taken with the scan so that the thread that indexes need not.
  struct Name {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::size_t hash = 0;
  };
  std::string bytes;
  std::vector<Name> names;
  std::vector<Definition> definitions;
  std::vector<Call> calls;  // text order; calls before the first definition are left out

  // Returns the bytes of name `index`.
  [[nodiscard]] std::string_view name(std::uint32_t index) const {
    return std::string_view(bytes).substr(names[index].offset, names[index].length);
  }
};

// Returns the definitions and calls of `raw`, a file's bytes, with places in `encoding`.
// Touches nothing else, so that files may be scanned at once on several threads.
[[nodiscard]] FileScan scan_text(std::string_view raw, Encoding encoding);

}  // namespace corvane::lsp
