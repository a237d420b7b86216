// Fuzzes corvane-graph's reader of C. The input is cut at its first NUL byte into a header
// and a source that includes it; both are read as a run reads them (the first pass for the
// macros, then each file preprocessed and parsed), with and without macro expansion, and
// the names the parse gives must be sound: inside the file's lines, ends after starts,
// every name's bytes within the file's distinct names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/source_file.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/read_file.h"

namespace corvane {
namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

void require_sound(const ScannedFile& scanned) {
  for (const ScannedFile::Name& name : scanned.names) {
    require(name.distinct < scanned.hashes.size());
    require(std::size_t{name.offset} + name.length <= scanned.bytes.size());
    require(name.line >= 1 && name.line <= scanned.disk_lines + 1);
    if (name.definition) require(name.end_or_column >= name.line);
    require(name.via <= scanned.hashes.size());
  }
  for (const ScannedFile::Macro& macro : scanned.macros) {
    require(macro.distinct < scanned.hashes.size());
    require(std::size_t{macro.offset} + macro.length <= scanned.bytes.size());
  }
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string header(input.substr(0, cut));
  const std::string source =
      "#include \"h.h\"\n" +
      std::string(cut == std::string_view::npos ? "" : input.substr(cut + 1));
  reader::MacroTable table;
  for (const std::string* text : {&header, &source}) {
    reader::FileDirectives directives = reader::read_directives(*text, text == &header ? 0U : 1U);
    table.add(std::move(directives.macros));
  }
  table.settle({}, {});
  const std::vector<std::uint32_t> sees_header = {0};
  for (const bool expand : {true, false}) {
    reader::PreprocessOptions options;
    options.expand = expand;
    require_sound(reader::facts_of(header, 0, table, {}, options));
    require_sound(reader::facts_of(source, 1, table, sees_header, options));
  }
  return 0;
}
