// A workspace's facts kept on disk between runs (--index=FILE): for each input its path,
// size and time when read, its facts and the digest of its directives, and which files each
// includes; so that a later run with the same inputs and settings reads only what changed.
//
// The form is binary and versioned: a magic, the form's version, the settings' fingerprint,
// the files, the include directives, and a 64-bit FNV-1a checksum of everything before it.
// Numbers are written in little-endian order whatever the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/scan_kinds.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

struct SavedFile {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  std::string skipped;  // why it was not read; empty when it was
  std::uint64_t directives = 0;
  ScannedFile facts;
};

struct SavedIndex {
  std::uint64_t settings = 0;    // settings_fingerprint of the reading
  std::vector<SavedFile> files;  // in input order
  // Each file's #include directives, as the include graph took them (by file number).
  std::vector<std::vector<IncludeDirective>> includes;
};

// Returns a digest of what decides the facts: the reading's settings and the program's
// version; an index made under another is not used.
[[nodiscard]] std::uint64_t settings_fingerprint(const ReadSettings& settings,
                                                 std::string_view version);

// Returns `index` in the saved form.
[[nodiscard]] std::string encode_index(const SavedIndex& index);

// An index read back, or why it can't be used ("truncated", "not an index", ...).
struct DecodedIndex {
  std::optional<SavedIndex> index;
  std::string why;
};
[[nodiscard]] DecodedIndex decode_index(std::string_view bytes);

// The saved files by path, for a reading that takes the facts of what has not changed.
class SavedFacts {
 public:
  explicit SavedFacts(const SavedIndex& index);

  // Returns the saved file at `input`'s path when it was read with the size and time the
  // input has now; nullptr otherwise.
  [[nodiscard]] const SavedFile* unchanged(const InputPath& input) const;

  // Returns the saved file at `path`, or nullptr.
  [[nodiscard]] const SavedFile* find(const std::string& path) const;

  // Returns the number of files saved.
  [[nodiscard]] std::size_t size() const { return by_path_.size(); }

 private:
  std::unordered_map<std::string_view, const SavedFile*> by_path_;
};

}  // namespace corvane
