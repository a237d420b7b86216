// A workspace kept on disk between runs (--index=FILE): for each input its path, size, time
// and contents' digest when read, its facts and the digest of its directives, which files each
// includes, and the call graph they were bound into; so that a later run with the same inputs
// and settings answers from the graph without reading a source, and one after a change reads
// only what changed.
//
// The form is binary and versioned: a magic, the form's version, the length and checksum of
// each of its three parts and a checksum of those; then the head (the settings' fingerprint,
// the graph's key, the files without their facts, the include directives), the facts, and
// the graph. Each part is checked and read only when it is needed, so that a run from an
// unchanged index reads the head and the graph alone. Numbers are little-endian whatever the
// machine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/scan_kinds.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/saved_graph.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

struct SavedFile {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  std::string skipped;  // why it was not read; empty when it was
  std::uint64_t directives = 0;
  ScannedFile facts;
  std::uint64_t content = 0;  // digest_words of its bytes (0: not known)
};

struct SavedIndex {
  std::uint64_t settings = 0;    // settings_fingerprint of the reading
  std::vector<SavedFile> files;  // in input order
  // Each file's #include directives, as the include graph took them (by file number).
  std::vector<std::vector<IncludeDirective>> includes;
  // The graph the files were bound into, and the digest of the binding's rules it was bound
  // by (graph_key); none when the index keeps facts alone.
  std::uint64_t graph_key = 0;
  std::optional<CallGraph> graph;
};

// One file of an index to be written: what SavedFile holds, by reference.
struct SavedFileView {
  std::string_view path;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  std::string_view skipped;
  std::uint64_t directives = 0;
  std::uint64_t content = 0;
  const ScannedFile* facts = nullptr;
};

// Returns a digest of what decides the facts: the reading's settings and the program's
// version; an index made under another is not used.
[[nodiscard]] std::uint64_t settings_fingerprint(const ReadSettings& settings,
                                                 std::string_view version);

// Returns `index` in the saved form.
[[nodiscard]] std::string encode_index(const SavedIndex& index);

// Returns in the saved form the index of `files` with `includes`, and `graph` bound by the
// rules `graph_key` digests (none when null).
[[nodiscard]] std::string encode_index(std::uint64_t settings, std::span<const SavedFileView> files,
                                       const std::vector<std::vector<IncludeDirective>>& includes,
                                       std::uint64_t graph_key, const CallGraph* graph);

// An index read back, or why it can't be used ("truncated", "not an index", ...).
struct DecodedIndex {
  std::optional<SavedIndex> index;
  std::string why;
};

// Reads every part of the index `bytes`; the graph is copied out of them.
[[nodiscard]] DecodedIndex decode_index(std::string_view bytes);

// An index of which the head was read: its files without their facts, and its other parts
// where they lie, still to be checked and read.
class IndexHead {
 public:
  // Reads the head of `bytes`, which must outlive it; `why` says what is wrong when it
  // returns nullopt.
  [[nodiscard]] static std::optional<IndexHead> read(std::string_view bytes, std::string& why);

  [[nodiscard]] SavedIndex& index() { return index_; }
  [[nodiscard]] const SavedIndex& index() const { return index_; }
  [[nodiscard]] bool has_graph() const { return !graph_.bytes.empty(); }

  // Reads the facts into index().files; false when they are corrupt (`why` says so).
  [[nodiscard]] bool read_facts(std::string& why);
  // Reads the graph into index().graph, its large arrays in place (see saved_graph.h);
  // false when it is corrupt or there is none. `read_through` is given each stretch read;
  // the checksum is taken on `threads` workers, which call it too (at once, in any order).
  [[nodiscard]] bool read_graph(std::string& why, const ReadThrough& read_through = {},
                                std::size_t threads = 1);

 private:
  struct Part {
    std::string_view bytes;
    std::uint64_t sum = 0;
  };
  SavedIndex index_;
  Part facts_;
  Part graph_;
};

// The saved files by path, for a reading that takes the facts of what has not changed.
class SavedFacts {
 public:
  explicit SavedFacts(const SavedIndex& index);

  // Returns the saved file at `input`'s path when it was read with the size and time the
  // input has now; nullptr otherwise.
  [[nodiscard]] const SavedFile* unchanged(const InputPath& input) const;

  // The same, or with only its time changed, when its bytes' digest_words is `content`.
  [[nodiscard]] const SavedFile* unchanged(const InputPath& input, std::uint64_t content) const;

  // Returns the saved file at `path`, or nullptr.
  [[nodiscard]] const SavedFile* find(const std::string& path) const;

  // Returns the number of files saved.
  [[nodiscard]] std::size_t size() const { return by_path_.size(); }

 private:
  std::unordered_map<std::string_view, const SavedFile*> by_path_;
};

}  // namespace corvane
