// One input file of corvane-graph, converted for the scan: the text the passes work on and
// a map from its positions to the lines of the file as stored on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/graph_builder.h"
#include "scan/source_text.h"

namespace corvane {

// Positions in the converted text mapped to lines on disk. The conversion removes the CR
// of a CR LF and the two '?' of a trigraph but never a line feed, so the line of a position
// is one more than the line feeds before it. A CR alone ends no line, as for the scan.
class LineMap {
 public:
  // Records the line starts of `text`; call before any pass blanks a line feed.
  explicit LineMap(std::string_view text);

  // Returns the line, from 1, of `offset`. Offsets must come in ascending order, as the
  // scan yields names; an offset lower than the one before restarts the search.
  [[nodiscard]] std::uint32_t line_of(std::size_t offset);

 private:
  std::vector<std::uint32_t> starts_;  // the offset of each line's first byte
  std::size_t cursor_ = 0;
};

// Returns the number of lines in `raw`, the bytes as stored: its line feeds, plus one when
// it does not end with one and is not empty.
[[nodiscard]] std::uint32_t count_disk_lines(std::string_view raw);

// Returns `raw` converted as Corvane reads a source file: CR LF to LF, the input ended at the
// first 0x1A, trigraphs replaced, a terminator after the text.
[[nodiscard]] SourceText convert_source(std::string_view raw);

// Scans `raw`, the bytes of the file at `path`, with the same passes as Corvane (`c_switch`
// as its -c) and records the file, its definitions and calls in `builder`.
void scan_into(GraphBuilder& builder, std::string path, std::string_view raw, bool c_switch);

}  // namespace corvane
