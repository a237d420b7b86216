// A whole input read as C: its directives for the run's first pass, then its definitions
// and calls once every file's macros are known.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/source_file.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/preprocessor.h"

namespace corvane::reader {

// What the first pass takes of a file: its macros and the files it includes. The macros'
// replacements view `spellings`, which outlives the file's text: keep them together until
// the macros are added to a table.
struct FileDirectives {
  FileMacros macros;
  std::vector<IncludeDirective> includes;
  std::unique_ptr<char[]> spellings;  // one buffer: its place stays when this moves
  // No token stands outside a directive (only directives, comments and blank lines): the
  // file's facts are those of its directives (facts_of_directives), and `disk_lines` is
  // set.
  bool directives_only = false;
  std::uint32_t disk_lines = 0;
};

// Returns the #include directives among `tokens`, in text order, in every branch.
[[nodiscard]] std::vector<IncludeDirective> collect_includes(std::span<const Token> tokens);

// Returns `includes` (collect_includes of a file) less those that the inputs' configuration
// leaves out: each whose branch (as `branches`, the file's FileMacros::includes, gives it by
// line) stands in `#if 0` or under a condition `table` decides false (MacroTable::truth,
// after settle_live). `first` is the table's index of the file's first condition, as
// MacroTable::add returned it. An include that `branches` does not list is kept.
[[nodiscard]] std::vector<IncludeDirective> includes_read(std::vector<IncludeDirective> includes,
                                                          std::span<const IncludeBranch> branches,
                                                          std::uint32_t first,
                                                          const MacroTable& table);

// Returns the directives of `raw`, the bytes of input `file` as stored.
[[nodiscard]] FileDirectives read_directives(std::string_view raw, std::uint32_t file);

// Returns the names of `raw`, the bytes of input `file`, read as C: preprocessed with the
// macros of `table` that the file sees (`visible`: the inputs it includes, ascending) and
// parsed; with its disk lines, its own macros and its includes. Touches nothing else, so
// files may be read at once.
[[nodiscard]] ScannedFile facts_of(std::string_view raw, std::uint32_t file,
                                   const MacroTable& table, std::span<const std::uint32_t> visible,
                                   const PreprocessOptions& options);

// Returns what facts_of gives of input `file` when its text holds only directives
// (FileDirectives::directives_only): its disk lines, `includes` (collect_includes of it) and
// its own macros, without reading its text again.
[[nodiscard]] ScannedFile facts_of_directives(std::uint32_t disk_lines,
                                              std::vector<IncludeDirective> includes,
                                              std::uint32_t file, const MacroTable& table,
                                              const PreprocessOptions& options);

// What a unit read in its context gave: its own facts, and those of each header it read in
// place (one entry a header, its readings one after another), in the order first read.
struct UnitReading {
  ScannedFile facts;
  std::vector<std::pair<std::uint32_t, ScannedFile>> headers;
};

// Returns the facts of unit `file` with its headers read in place as `context` says
// (its `tokens` is not used: `header_bytes` gives a header's bytes as stored, read once a
// header). The unit's facts hold the names of its own text only; a name a header read in
// place makes (written in it, or made by a macro invoked there) is among that header's.
[[nodiscard]] UnitReading read_in_context(
    std::string_view raw, std::uint32_t file, const MacroTable& table,
    std::span<const std::uint32_t> visible, const PreprocessOptions& options, UnitContext context,
    const std::function<std::string(std::uint32_t header)>& header_bytes);

}  // namespace corvane::reader
