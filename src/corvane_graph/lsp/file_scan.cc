#include "corvane_graph/lsp/file_scan.h"
#include "corvane_graph/sources/converted_text.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "corvane_graph/model/name_table.h"
#include "corvane_graph/model/source_file.h"
#include "scan/names.h"
#include "scan/scan_source.h"

namespace corvane::lsp {

FileScan scan_text(std::string_view raw, Encoding encoding) {
  FileScan scan;
  SourceText text = convert_source(raw);
  // The passes blank the converted text in place; when it differs from the bytes, a copy
  // taken now maps the names' offsets back to the bytes.
  std::string converted;
  const std::string_view before(text.bytes.get(), text.length);
  if (raw.substr(0, before.size()) != before) converted.assign(before);
  RawOffsets offsets(raw, converted.empty() ? raw.substr(0, before.size()) : converted);
  PositionCursor lines(raw, encoding);
  scan_source(text, false);
  std::unordered_map<std::string_view, std::uint32_t> distinct;
  for_each_name(text, [&](std::string_view name, std::size_t offset, bool definition) {
    if (!definition && scan.definitions.empty()) return;  // belongs to no function
    const auto [at, added] =
        distinct.try_emplace(name, static_cast<std::uint32_t>(scan.names.size()));
    if (added) {
      scan.names.push_back({static_cast<std::uint32_t>(scan.bytes.size()),
                            static_cast<std::uint32_t>(name.size()), NameTable::hash_of(name)});
      scan.bytes.append(name);
    }
    const std::size_t start = offsets.raw_of(offset);
    const std::size_t end = offsets.raw_of(offset + name.size());
    const Position first = lines.at(start);
    const Range range{first, lines.at(end)};
    const auto calls = static_cast<std::uint32_t>(scan.calls.size());
    if (definition) {
      if (!scan.definitions.empty()) scan.definitions.back().calls_end = calls;
      scan.definitions.push_back({at->second, range, calls, calls});
    } else {
      scan.calls.push_back(
          {at->second, range, static_cast<std::uint32_t>(scan.definitions.size() - 1)});
    }
  });
  if (!scan.definitions.empty()) {
    scan.definitions.back().calls_end = static_cast<std::uint32_t>(scan.calls.size());
  }
  return scan;
}

}  // namespace corvane::lsp
