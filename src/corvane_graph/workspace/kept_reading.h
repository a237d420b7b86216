// A reading of the inputs that keeps their facts in an index file between runs: the files
// that have not changed since are taken from it, the others read, and the index written
// again, whole and at once, so that a run that stops, or another run at the same time, never
// leaves it half written. An index that can't be used is said so in one line, and the
// sources are read as if there were none.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/loader.h"
#include "corvane_graph/workspace/saved_index.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

struct KeptReading {
  std::vector<TakenFile> files;          // in input order
  std::optional<IncludeGraph> includes;  // when the files were read as C
  bool lost = false;                     // some file could not be read (it was reported)
};

// Returns the index at `path` when it was made under `fingerprint` (settings_fingerprint);
// says why in one line to `err` when it is there but can't be used; nullopt without a word
// when there is none yet.
[[nodiscard]] std::optional<SavedIndex> open_index(const std::string& path,
                                                   std::uint64_t fingerprint, ByteSink& err);

// Returns the file in the user's cache directory that keeps the index of the workspace
// `key` names (its folders' paths): "corvane-graph/" and a 64-bit digest of `key` in hex;
// empty when the user has no cache directory.
[[nodiscard]] std::string default_index_path(std::string_view key);

// Writes `index` to `path`, whole and at once; says in one line to `err` when it can't.
void write_index(const std::string& path, const SavedIndex& index, ByteSink& err);

// Returns true when `files` are exactly those of `index`, each taken from it as saved: the
// index need not be written again.
[[nodiscard]] bool unchanged_index(std::span<const TakenFile> files,
                                   const std::optional<SavedIndex>& index);

// Returns the index of `files`, each taken from the input `paths[file.input]`: the paths
// given to WorkspaceReader::load, then its included_files().
[[nodiscard]] SavedIndex index_of(std::span<const TakenFile> files,
                                  const std::vector<InputPath>& paths,
                                  std::vector<std::vector<IncludeDirective>> includes,
                                  std::uint64_t fingerprint);

// Reads `paths` as `settings` say, taking from the index at `index_path` what has not changed
// and writing it again; messages go to `report.err`.
[[nodiscard]] KeptReading read_with_index(const std::string& index_path,
                                          const std::vector<InputPath>& paths, TakenFiles& taken,
                                          const ReadSettings& settings, std::size_t jobs,
                                          const ReadReport& report);

}  // namespace corvane
