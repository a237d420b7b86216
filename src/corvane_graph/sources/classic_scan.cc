#include "corvane_graph/sources/classic_scan.h"

#include <algorithm>
#include <vector>

#include "corvane_graph/sources/converted_text.h"
#include "scan/names.h"
#include "scan/scan_source.h"

namespace corvane {

ScannedFile scan_file(std::string_view raw, bool c_switch) {
  ScannedFile scanned;
  scanned.disk_lines = count_disk_lines(raw);
  SourceText text = convert_source(raw);
  LineMap lines(std::string_view(text.bytes.get(), text.length));
  scan_source(text, c_switch);
  // The names are views of `text`, which outlives the map.
  DistinctNames distinct(scanned);
  // The definitions whose block is open, with the brace depth before it: a '}' that takes
  // the depth back to that of a definition ends it.
  struct Open {
    std::size_t name = 0;  // in `scanned.names`
    int depth = 0;
  };
  std::vector<Open> open;
  int depth = 0;
  const auto brace = [&](std::size_t offset, bool opening) {
    if (opening) {
      ++depth;
      return;
    }
    --depth;
    if (open.empty() || open.back().depth < depth) return;
    const std::uint32_t line = lines.line_of(offset);
    while (!open.empty() && open.back().depth >= depth) {
      scanned.names[open.back().name].end_or_column = line;
      open.pop_back();
    }
  };
  const auto visit = [&](std::string_view name, std::size_t offset, bool definition) {
    ScannedFile::Name entry = distinct.name_of(distinct.intern(name));
    entry.line = lines.line_of(offset);
    entry.definition = definition;
    if (definition) {
      entry.column = lines.column_of(offset);
      open.push_back({scanned.names.size(), depth});
    } else {
      entry.end_or_column = lines.column_of(offset);
    }
    scanned.names.push_back(entry);
  };
  for_each_name(text, visit, brace);
  // A block the file leaves open ends on its last line.
  const std::uint32_t last = text.length == 0 ? 1 : lines.line_of(text.length - 1);
  for (const Open& o : open) {
    scanned.names[o.name].end_or_column = std::max(last, scanned.names[o.name].line);
  }
  return scanned;
}

}  // namespace corvane
