// A reading of the inputs that keeps their facts and their bound graph in an index file
// between runs: when nothing changed the graph is taken from it as it stands; else the files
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
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/loader.h"
#include "corvane_graph/workspace/saved_index.h"
#include "corvane_graph/workspace/settings.h"
#include "platform/mapped_file.h"

namespace corvane {

struct KeptReading {
  std::vector<TakenFile> files;          // in input order; none when `graph` is the index's
  std::optional<IncludeGraph> includes;  // when the files were read as C
  bool lost = false;                     // some file could not be read (it was reported)
  // The graph the index kept, when no input changed and it was bound by the same rules:
  // nothing was read.
  std::optional<CallGraph> graph;
  bool write = false;  // the index is to be written again, with the graph bound from `files`
  std::vector<std::vector<IncludeDirective>> include_directives;  // for the index written
  // The inputs `files` were taken from (TakenFile::input): the paths given, then the files of
  // other names they included.
  std::vector<InputPath> inputs;
};

// An index opened: its file mapped, its head read, its other parts read when asked.
struct OpenedIndex {
  MappedFile file;
  IndexHead head;
};

// Returns the index at `path` when it was made under `fingerprint` (settings_fingerprint);
// says why in one line to `err` when it is there but can't be used; nullopt without a word
// when there is none yet.
[[nodiscard]] std::optional<OpenedIndex> open_index(const std::string& path,
                                                    std::uint64_t fingerprint, ByteSink& err);

// Says to `err` in one line that the index at `path` can't be used, for `why`.
void refuse_index(const std::string& path, std::string_view why, ByteSink& err);

// Returns the file in the user's cache directory that keeps the index of the workspace
// `key` names (its folders' paths): "corvane-graph/" and a 64-bit digest of `key` in hex;
// empty when the user has no cache directory.
[[nodiscard]] std::string default_index_path(std::string_view key);

// Returns the digest of the rules a saved graph was bound by: the same rules, the same key
// (never 0).
[[nodiscard]] std::uint64_t graph_key(const WorkspaceSettings& settings, bool drop_undefined);

// Returns the inputs `index` was made of when it holds exactly `paths`, in their order, and
// after them the files of other names they included, none changed since: each with the size
// and time it was saved with, or, where only the time changed, the same bytes (the file is
// read to tell). Returns nullopt when one changed.
[[nodiscard]] std::optional<std::vector<InputPath>> unchanged_inputs(
    const SavedIndex& index, const std::vector<InputPath>& paths);

// Writes the index of `files` (each taken from the input `inputs[file.input]`), the include
// directives `includes` and `graph` bound by the rules `key` digests, to `path`, whole and
// at once; says in one line to `err` when it can't.
void write_index(const std::string& path, std::uint64_t fingerprint,
                 std::span<const TakenFile> files, const std::vector<InputPath>& inputs,
                 const std::vector<std::vector<IncludeDirective>>& includes, std::uint64_t key,
                 const CallGraph* graph, ByteSink& err);

// Returns true when `files` are exactly those of `index`, each taken from it as saved: the
// facts need not be written again.
[[nodiscard]] bool unchanged_index(std::span<const TakenFile> files, const SavedIndex* index);

// Reads `paths` as `settings` say, taking from the index at `index_path` what has not changed;
// with `key` (graph_key; 0: none wanted), an index whose inputs are all unchanged and whose
// graph was bound by those rules gives its graph, and nothing is read. Messages go to
// `report.err`. When the result says `write`, keep_index writes the index once the graph is
// bound.
[[nodiscard]] KeptReading read_with_index(const std::string& index_path,
                                          const std::vector<InputPath>& paths, TakenFiles& taken,
                                          const ReadSettings& settings, std::size_t jobs,
                                          const ReadReport& report, std::uint64_t key = 0);

// Returns which file includes which in `reading`, made from the index's include directives
// when the graph was the index's own; nullptr when the files were not read as C.
[[nodiscard]] const IncludeGraph* includes_of(KeptReading& reading, const ReadSettings& settings);

// Writes the index of `reading` with `graph`, bound from its files by the rules `key`
// digests, when the reading says so.
void keep_index(const std::string& index_path, const KeptReading& reading,
                const ReadSettings& settings, std::uint64_t key, const CallGraph& graph,
                ByteSink& err);

}  // namespace corvane
