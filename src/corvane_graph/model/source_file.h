// The facts of one input file of corvane-graph, as either reading gives them, and a map from
// positions in its converted text to the lines of the file as stored on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/name_filter.h"
#include "corvane_graph/model/scan_kinds.h"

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

  // Returns the column, from 1, of `offset` on the line that line_of gave for it last.
  [[nodiscard]] std::uint32_t column_of(std::size_t offset) const {
    return static_cast<std::uint32_t>(offset - starts_[cursor_] + 1);
  }

 private:
  std::vector<std::uint32_t> starts_;  // the offset of each line's first byte
  std::size_t cursor_ = 0;
};

// Returns the number of lines in `raw`, the bytes as stored: its line feeds, plus one when
// it does not end with one and is not empty.
[[nodiscard]] std::uint32_t count_disk_lines(std::string_view raw);

// The names of one scanned file in text order, with their lines: what a graph needs of the
// file, apart from its path. Files can be scanned apart (on other threads) and added to a
// builder afterwards in input order.
struct ScannedFile {
  struct Name {
    std::uint32_t offset = 0;  // in `bytes`
    std::uint32_t length = 0;
    std::uint32_t line = 0;      // on disk, from 1
    std::uint32_t distinct = 0;  // the index of its text in `hashes`
    // A definition: the line of the brace that closes the block after it. A call: its
    // column, from 1.
    std::uint32_t end_or_column = 0;
    std::uint32_t column = 0;  // of a definition's name, from 1, in bytes (0: unknown)
    bool definition = false;
    CallKind kind = CallKind::kDirect;  // of a name that is not a definition
    bool is_static = false;             // a definition with internal linkage
    bool conditional = false;           // in code that a condition may exclude
    bool left_out = false;              // ... that the inputs' own configuration leaves out
    bool file_scope = false;            // outside any body (a reference in an initializer)
    // The distinct index plus one of the macro whose expansion made the name (a call in a
    // macro's replacement, a definition made by a macro), or 0 for a name written so.
    std::uint32_t via = 0;
    // A macro's name kept as written: its invocation went past the bounds of expansion.
    bool unexpanded = false;
  };
  // A macro the file defines.
  struct Macro {
    std::uint32_t distinct = 0;  // its name's index in `hashes`
    std::uint32_t line = 0;
    bool function_like = false;
    std::uint32_t offset = 0;  // its name in `bytes`
    std::uint32_t length = 0;
  };
  std::uint32_t disk_lines = 0;
  std::string bytes;  // the bytes of each distinct name, once, one after another
  std::vector<Name> names;
  // By distinct name, in the order they first come: NameTable::hash_of its bytes, taken
  // with the scan so that the thread that builds the graph need not.
  std::vector<std::size_t> hashes;
  std::vector<Macro> macros;  // in text order
  // The distinct indices of the functions the file declares at file scope without a body
  // (prototypes), in text order.
  std::vector<std::uint32_t> declared;
  std::vector<IncludeDirective> includes;  // in text order
  // The macro invocations left as written past the bounds of expansion: how many, and the
  // line and the macro's name of the first.
  std::uint32_t unexpanded = 0;
  std::uint32_t unexpanded_line = 0;
  std::string unexpanded_macro;

  // Returns the bytes of `name`.
  [[nodiscard]] std::string_view text(const Name& name) const {
    return std::string_view(bytes).substr(name.offset, name.length);
  }
};
// The distinct names of a ScannedFile as it is made: each name's text once in its `bytes`,
// its hash in `hashes`. The texts given key the index: they must outlive it.
class DistinctNames {
 public:
  explicit DistinctNames(ScannedFile& out) : out_(out) {}

  // Returns the index of `name` among the file's distinct names, adding it when new.
  std::uint32_t intern(std::string_view name);

  // Returns a name of distinct index `id` (one intern() gave) with the place of its text
  // set, the rest left to fill.
  [[nodiscard]] ScannedFile::Name name_of(std::uint32_t id) const {
    ScannedFile::Name name;
    name.distinct = id;
    name.offset = places_[id].first;
    name.length = places_[id].second;
    return name;
  }

 private:
  ScannedFile& out_;
  std::unordered_map<std::string_view, std::uint32_t> index_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places_;  // offset and length
};

// Adds to `into`, a file's facts, those of another reading of the same file (a header read
// in a unit's context, under the macros the unit defined): each definition `into` lacks (by
// name, line and column), with the names after it up to the next definition, after those
// `into` holds. Names before the reading's first definition (at file scope) are not added.
void add_reading(ScannedFile& into, const ScannedFile& reading);

// Records the file at `path` with the names of `scanned` in `builder`, as the next file;
// the calls of names that `ignore` drops are left out, as if they were not there.
void add_scanned(GraphBuilder& builder, std::string path, const ScannedFile& scanned,
                 NameFilter* ignore = nullptr);

}  // namespace corvane
