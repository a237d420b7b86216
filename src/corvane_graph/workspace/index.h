// One state of a workspace, as the language server answers from it: each file's facts, the
// call graph they make under the workspace's binding rules (the graph the command line
// writes), and the reading that made them, so that one file can be read again. A state never
// changes: a change makes a new state, which shares the facts of every file it did not read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/model/call_binder.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/workspace/loader.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

// One input file of a state: its facts and the digest of its directives when it was read.
struct IndexedFile {
  std::string path;
  ScannedFile facts;
  std::string skipped;  // why it was not read; empty when it was
  std::uint64_t directives = 0;
  bool removed = false;  // gone from the disk since the reading numbered it
};

// The functions of one file: [begin, end) in CallGraph::functions.
struct FunctionSpan {
  FunctionId begin = 0;
  FunctionId end = 0;
};

class WorkspaceState {
 public:
  using Files = std::vector<std::shared_ptr<const IndexedFile>>;

  // Makes the state of `files`, read by `reader` (numbered as it read them), bound by the
  // rules of `settings`.
  WorkspaceState(std::shared_ptr<const WorkspaceReader> reader, Files files,
                 const WorkspaceSettings& settings);

  // Makes the state of `files` from `graph`, saved bound by the workspace's rules: with no
  // reading kept, a change to any file asks for every file to be read again.
  WorkspaceState(Files files, CallGraph graph);

  // Returns the graph of the whole workspace.
  [[nodiscard]] const CallGraph& graph() const { return graph_; }

  // Returns the number of the file at `path`; nullopt when the state has no such file.
  [[nodiscard]] std::optional<FileId> find(const std::string& path) const;

  // Returns the functions that file `file` defines.
  [[nodiscard]] FunctionSpan functions_of(FileId file) const {
    return {where_->first_function[file], where_->first_function[file + 1]};
  }

  // Returns whether the graph is the state's before with one file's calls bound again, not
  // every file's.
  [[nodiscard]] bool patched() const { return patched_; }

  [[nodiscard]] const IndexedFile& file(FileId id) const { return *files_[id]; }
  [[nodiscard]] std::size_t file_count() const { return files_.size(); }

  // What changing one file asks of the workspace.
  enum class Change {
    kRead,     // the file was read again alone: `state` holds the result
    kReadAll,  // its directives changed, or it is new: every file must be read again
  };
  struct Changed {
    Change change = Change::kReadAll;
    std::shared_ptr<const WorkspaceState> state;
  };

  // Returns the state with the file at `path` holding `text` (nullopt: gone from the disk).
  // A file that keeps its directives is read again alone, with the macros and includes the
  // others gave; a file that goes, or comes, and holds no directives is left out, or added
  // last, alone.
  [[nodiscard]] Changed with_file(const std::string& path, std::optional<std::string_view> text,
                                  const WorkspaceSettings& settings) const;

 private:
  // The binding that made a state's graph, shared with the states patched from it: the
  // definitions it knows are theirs too.
  struct Binding {
    std::mutex mutex;  // states are changed from more than one thread
    std::unique_ptr<CallBinder> binder;
  };

  // Where the files and their functions are: shared by the states patched from this one,
  // whose files and functions are numbered the same.
  struct Where {
    std::unordered_map<std::string, FileId> by_path;
    std::vector<FunctionId> first_function;  // by file, and one past the last
  };
  WorkspaceState(std::shared_ptr<const WorkspaceReader> reader, Files files, CallGraph graph,
                 std::shared_ptr<Binding> binding, std::shared_ptr<const Where> where);
  void index_files();
  [[nodiscard]] std::shared_ptr<const WorkspaceState> with_facts(
      FileId id, std::shared_ptr<IndexedFile> file, const WorkspaceSettings& settings) const;

  std::shared_ptr<const WorkspaceReader> reader_;
  std::shared_ptr<Binding> binding_;
  Files files_;
  CallGraph graph_;
  std::shared_ptr<const Where> where_;
  bool patched_ = false;
};

// Reads the files of `paths` as `settings` say, each file's directives digested for later
// changes, and returns the state they make. `overlay` gives the text of files an editor holds.
// With `index_path`, what has not changed since is taken from that index, and the index is
// written again (see kept_reading.h); its messages go to `report.err`.
[[nodiscard]] std::shared_ptr<const WorkspaceState> load_workspace(
    const std::vector<InputPath>& paths, TakenFiles& taken, const WorkspaceSettings& settings,
    std::size_t jobs, ReadReport report, const TextOverlay& overlay = {},
    const std::string& index_path = {});

}  // namespace corvane
