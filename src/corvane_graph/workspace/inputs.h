// The input files of a run: files and directories named on the command line, in lists of
// names, or as the folders of an editor's workspace, each file taken once, in input order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/scan_kinds.h"
#include "platform/file_identity.h"
#include "platform/input_files.h"

namespace corvane {

// A list of further input paths: --files-from (one a line) or --files0-from (each ended
// by a NUL byte).
struct FileList {
  std::string path;  // "-" for standard input
  bool nul_separated = false;
  bool operator==(const FileList&) const = default;
};

// One path to read, as the inputs gave it.
struct InputPath {
  std::string path;
  std::optional<FileIdentity> identity;  // the file it named when it was collected
  std::uint64_t size = 0;                // the file's length then, where known
  std::string skipped;         // why it is skipped unread (a directory that can't be read)
  std::uint64_t modified = 0;  // when it was last written then, where known (PathFacts)
};

// Hashes a file's identity for the set of files taken.
struct IdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>{}(id.file * 0x9E3779B97F4A7C15ULL ^ id.volume);
  }
};
// The files taken so far: a file reached by two paths is taken once, by the first.
using TakenFiles = std::unordered_set<FileIdentity, IdentityHash>;

// Splits `list` into its names: the non-empty lines, or with `nul_separated` the non-empty
// runs between NUL bytes. A NUL within a line would cut the name short where the system
// reads it, so such a line is refused: its number goes to `nul_lines`.
[[nodiscard]] std::vector<std::string> split_list(std::string_view list, bool nul_separated,
                                                  std::vector<std::size_t>& nul_lines);

// Returns true when `name` is one that a directory's walk takes: a C source or header.
[[nodiscard]] bool source_name(std::string_view name);

// A file that an input includes and that is to be read as an input too (included_inputs).
struct IncludedInput {
  InputPath input;
  std::size_t includer = 0;  // the first input that includes it, an index in the paths given
  // The includer's path as an #include in the file names it (relative to the file's
  // directory), so that the file can be read where it stands, with what its includer sees;
  // empty when no such name can be written.
  std::string includer_name;
};

// Returns the files that the #include directives of some inputs name, when such a file is
// not named as a C source or header (redis's `#include "commands.def"`, a table of
// callbacks included into an initializer) and is no input yet: they are to be read as
// inputs too, as a header is. `includes[i]` holds the directives of the input at
// `paths[i]`; only those from `from` on are looked at. A quoted name is looked for beside
// the including file, then in each of `directories` (-I, in order), an angled one in
// `directories` only; the first regular file found is taken, unless `taken` holds it
// already (it is then added there). The files come each once, in the order of their
// includers and directives.
[[nodiscard]] std::vector<IncludedInput> included_inputs(
    std::span<const std::string> paths, std::span<const std::vector<IncludeDirective>> includes,
    std::size_t from, std::span<const std::string> directories, TakenFiles& taken);

// Gathers the paths of a run's inputs, reporting what can't be listed to `err`.
class InputCollector {
 public:
  InputCollector(std::size_t jobs, ByteSink& err, WalkRules rules = {})
      : jobs_(jobs), err_(err), rules_(rules) {}

  // Adds `inputs`: each a file, or a directory whose source files (and the directories below
  // it that can't be read) are taken in the byte order of their paths. Each input is tested,
  // and a directory walked, on the workers; a file reached again is left out.
  void add(const std::vector<std::string>& inputs);

  // Adds the names that `list` holds, read from its file or standard input.
  void add_list(const FileList& list);

  // Returns the paths gathered so far, in input order.
  [[nodiscard]] const std::vector<InputPath>& paths() const { return paths_; }

  // Returns the identities of the files taken, which the reading adds to.
  [[nodiscard]] TakenFiles& taken() { return taken_; }

  // Returns true when some input could not be listed (it was reported).
  [[nodiscard]] bool lost() const { return lost_; }

  // Returns the directories whose walk stopped at a bound of the rules.
  [[nodiscard]] const std::vector<std::string>& cut() const { return cut_; }

  // Returns the number of directories left out for being on another file system.
  [[nodiscard]] std::size_t other_mounts() const { return other_mounts_; }

 private:
  std::size_t jobs_;
  ByteSink& err_;
  WalkRules rules_;
  std::vector<std::string> cut_;
  std::size_t other_mounts_ = 0;
  std::vector<InputPath> paths_;
  TakenFiles taken_;
  bool lost_ = false;
};

}  // namespace corvane
