// Reading a workspace's files into their facts: each input read, in input order, by the
// classic scan or as C. As C it takes two passes: the first takes every file's macros and
// includes, the configuration is settled and the include graph made of the includes it may
// read (one in a branch it leaves out brings nothing), so that the second can expand in each
// file the macros of the headers it includes, wherever they come in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/preprocessor.h"
#include "corvane_graph/reader/read_file.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

// Where the reading shows its progress and reports what it could not read.
struct ReadReport {
  ByteSink& err;
  bool progress = false;  // a line per file, or a progress line on a terminal
  bool err_is_terminal = false;
  std::function<std::uint64_t()> clock;  // paces the progress line, in milliseconds
  // Called as each file is handed on, in input order; it may throw to stop the reading.
  std::function<void()> on_file;
};

// One input file as the workspace took it: its facts, or why it was not read.
struct TakenFile {
  std::string path;
  ScannedFile facts;
  std::string skipped;           // the reason; empty when the file was read
  std::uint64_t directives = 0;  // directive_digest of its bytes, when the reader keeps them
  std::size_t input = 0;         // its place among the paths given to load()
  bool saved = false;            // its facts are those saved before: it was not read again
  std::uint64_t content = 0;     // digest_words of its bytes, with `directives`
};

class SavedFacts;

// The macro invocations a reading left as written past the bounds of expansion, told in one
// warning: how many, and where the first is.
class UnexpandedCount {
 public:
  // Counts those of `facts`, the file at `path`; files come in input order.
  void add(const std::string& path, const ScannedFile& facts);
  // Writes the warning to `err` when there were any.
  void report_to(ByteSink& err, const reader::PreprocessOptions& bounds) const;

 private:
  std::size_t count_ = 0;
  std::string first_;
};

// A file's bytes a second read takes instead of the disk's (an editor's unsaved text).
using TextOverlay = std::function<std::optional<std::string>(const std::string& path)>;

// The positions within a file are 32-bit numbers: a larger file is refused.
inline constexpr std::uint64_t kMaxInputBytes = UINT32_MAX;

class WorkspaceReader {
 public:
  WorkspaceReader(ReadSettings settings, std::size_t jobs, ReadReport report)
      : settings_(std::move(settings)), jobs_(jobs), report_(std::move(report)) {}

  // Reads `paths`, handing each file taken to `take` in input order (number 0 first); a file
  // whose identity turns out to be one of `taken` is left out. `overlay` gives the text of
  // files that are not to be read from the disk. Keeps the macros and includes for
  // read_again.
  // With `saved`, a file that has not changed since it was saved is not read again: by the
  // classic scan, not at all; as C, its directives are still read (every file's macros are
  // needed), and its facts are taken as saved when no file's directives changed.
  void load(const std::vector<InputPath>& paths, TakenFiles& taken,
            const std::function<void(TakenFile&&)>& take, const TextOverlay& overlay = {},
            const SavedFacts* saved = nullptr);

  // Returns the files of other names than a C source's or header's that the inputs of the
  // last load include (included_inputs), read after them: TakenFile::input counts the
  // paths given to load(), then these.
  [[nodiscard]] const std::vector<InputPath>& included_files() const { return included_; }

  // Returns each file's #include directives as the include graph of the last load took them.
  [[nodiscard]] const std::vector<std::vector<IncludeDirective>>& include_directives() const {
    return include_directives_;
  }

  // Returns the facts of `text` read as the file `number` of the last load, with that load's
  // macros and includes; the file's own directives must be those it had then.
  [[nodiscard]] ScannedFile read_again(std::uint32_t number, std::string_view text) const;

  // Makes load() give each file's directive_digest, for a workspace that changes.
  void digest_directives() { digests_ = true; }

  // Returns true when some file could not be read (it was reported).
  [[nodiscard]] bool lost() const { return lost_; }

  // Returns which file includes which, when the files were read as C: the includes that
  // stand in no branch the inputs' configuration leaves out.
  [[nodiscard]] const IncludeGraph* includes() const { return includes_ ? &*includes_ : nullptr; }

  // Hands over which file includes which; read_again reads as the classic scan after it.
  [[nodiscard]] std::optional<IncludeGraph> release_includes() {
    std::optional<IncludeGraph> out = std::move(includes_);
    includes_.reset();
    return out;
  }

 private:
  void read_classic(const std::vector<InputPath>& paths, TakenFiles& taken,
                    const std::function<void(TakenFile&&)>& take, const TextOverlay& overlay,
                    const SavedFacts* saved);
  void read_c(const std::vector<InputPath>& paths, TakenFiles& taken,
              const std::function<void(TakenFile&&)>& take, const TextOverlay& overlay,
              const SavedFacts* saved);
  // Notes, for each file, the names the conditions around its #include directives test
  // (`branches`: each file's, `first`: the table's index of its first condition), and
  // whether one of them is made by macros (more than `named`, those naming a file as written).
  void note_context_names(std::span<const std::vector<reader::IncludeBranch>> branches,
                          std::span<const std::uint32_t> first,
                          std::span<const std::vector<IncludeDirective>> named);
  // Returns whether input `file` is read in its context: it is included by no input and
  // defines a name that a condition around an #include of a file it includes tests.
  [[nodiscard]] bool reads_in_context(std::uint32_t file) const;
  // Returns whether `header` is read in place where `defined` tells what the unit defined:
  // a condition around an #include in it or in a file it includes tests such a name, it
  // defines such a name again, or one of its #include directives is made by macros.
  [[nodiscard]] bool in_place(std::uint32_t header,
                              const std::function<bool(std::string_view)>& defined) const;
  // Returns the context reading of unit `file` from `raw` with `options` (the run's, or its
  // build unit's); `bytes_of` gives a header's bytes.
  [[nodiscard]] reader::UnitReading read_unit(
      std::string_view raw, std::uint32_t file,
      const std::function<std::string(std::uint32_t)>& bytes_of,
      const reader::PreprocessOptions& options) const;

  ReadSettings settings_;
  std::size_t jobs_;
  ReadReport report_;
  bool lost_ = false;
  bool digests_ = false;
  reader::MacroTable macros_;
  std::optional<IncludeGraph> includes_;
  std::vector<std::vector<IncludeDirective>> include_directives_;
  std::vector<InputPath> included_;
  reader::PreprocessOptions preprocess_;
  // By file: the names the conditions around its #include directives test (views of the
  // table's conditions), and the facts its units' context readings gave a header.
  std::vector<std::vector<std::string_view>> context_names_;
  std::vector<std::vector<ScannedFile>> readings_;
  std::vector<bool> computed_;  // by file: one of its #include directives is made by macros
  std::unordered_set<std::string_view> any_context_name_;  // of some file
  // Whether an #include of each input's includers names it (not one add_includers made).
  std::vector<bool> included_by_text_;
  // Returns the names of context_names_ of `header` and of every file it includes.
  [[nodiscard]] std::span<const std::string_view> closure_names(std::uint32_t header) const;
  // By header, once asked: what closure_names returns. Asked from several threads at once.
  mutable std::mutex closure_mutex_;
  mutable std::unordered_map<std::uint32_t, std::vector<std::string_view>> closure_names_;
};

// Returns a digest of the preprocessing directives of `raw` (every line whose first
// non-blank byte is '#', with its continuation lines, and the numbers of those lines): a
// file whose digest is unchanged can be read again with the macros and includes of the
// last load.
[[nodiscard]] std::uint64_t directive_digest(std::string_view raw);

}  // namespace corvane
