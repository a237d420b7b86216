/*
 * Builds the states of a workspace and derives a new one when a file changes. load_workspace
 * either takes a saved graph whole or has a reader give each file's facts, from which a
 * WorkspaceState builds its graph. with_file then reads one changed file, and with_facts patches
 * the graph or binds all of it again. A file's position in files_ is also its number in the graph
 * and in where_, so a skipped or removed file keeps its slot. States patched from one another
 * share a binder, which is used under its mutex.
 */
#include "corvane_graph/workspace/index.h"

#include <algorithm>

#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/graph_patch.h"
#include "corvane_graph/workspace/kept_reading.h"
#include "corvane_graph/workspace/saved_index.h"
#include "version/version.h"

namespace corvane {

WorkspaceState::WorkspaceState(std::shared_ptr<const WorkspaceReader> reader, Files files,
                               const WorkspaceSettings& settings)
    : reader_(std::move(reader)), files_(std::move(files)) {
  GraphBuilder builder;
  for (const std::shared_ptr<const IndexedFile>& file : files_) {
    if (!file->skipped.empty() || file->removed) {
      builder.add_skipped(file->path, file->removed ? "removed" : file->skipped);
    } else {
      add_scanned(builder, file->path, file->facts);
    }
  }
  // finish() leaves its binder here, so that with_facts can later bind one file's calls again
  // without rebuilding the graph.
  binding_ = std::make_shared<Binding>();
  graph_ = builder.finish(binding_rules(settings, reader_ ? reader_->includes() : nullptr),
                          &binding_->binder);
  index_files();
}

// Takes over where_ without calling index_files, which holds only while `files` and `graph` number
// their files and functions as the earlier state did.
WorkspaceState::WorkspaceState(std::shared_ptr<const WorkspaceReader> reader, Files files,
                               CallGraph graph, std::shared_ptr<Binding> binding,
                               std::shared_ptr<const Where> where)
    : reader_(std::move(reader)),
      binding_(std::move(binding)),
      files_(std::move(files)),
      graph_(std::move(graph)),
      where_(std::move(where)),
      patched_(true) {}

std::shared_ptr<const WorkspaceState> WorkspaceState::with_facts(
    FileId id, std::shared_ptr<IndexedFile> file, const WorkspaceSettings& settings) const {
  Files files = files_;
  const IndexedFile& old = *files_[id];
  // A patch replaces facts the graph already holds, so it needs a binder and a file that was read
  // both before and now; a file that was skipped or removed, or goes now, takes the full rebuild.
  if (binding_ && old.skipped.empty() && !old.removed && !file->removed) {
    // The graph of the other files stays; only this one's calls are bound again, when the
    // change leaves every definition as it was.
    std::optional<CallGraph> graph;
    {
      const std::lock_guard lock(binding_->mutex);
      graph = patch_file(graph_, *binding_->binder, id, old.facts, file->facts);
    }
    if (graph) {
      files[id] = std::move(file);
      // Private: make_shared can't reach it.
      return std::shared_ptr<const WorkspaceState>(
          new WorkspaceState(reader_, std::move(files), std::move(*graph), binding_, where_));
    }
  }
  // `file` is moved only on success above, so it is still whole here. The rebuild binds every
  // file's calls again from the facts at hand, with a new binder and new tables, and reads no
  // other file.
  files[id] = std::move(file);
  return std::make_shared<WorkspaceState>(reader_, std::move(files), settings);
}

WorkspaceState::WorkspaceState(Files files, CallGraph graph)
    : files_(std::move(files)), graph_(std::move(graph)) {
  index_files();
}

void WorkspaceState::index_files() {
  auto where = std::make_shared<Where>();
  where->by_path.reserve(files_.size());
  // A removed file keeps its number but gets no path entry, so find() misses it and a file that
  // comes back at that path is added as a new one.
  for (FileId id = 0; id < files_.size(); ++id) {
    if (!files_[id]->removed) where->by_path.emplace(files_[id]->path, id);
  }
  // Functions come file by file, in input order.
  where->first_function.assign(files_.size() + 1, 0);
  // One pass suffices because functions are sorted by file. With three files and functions in
  // files 0, 0 and 2, first_function becomes 0, 2, 2, 3: file 1 gets the empty span [2, 2), and
  // the last entry closes file 2.
  FunctionId f = 0;
  for (FileId id = 0; id <= files_.size(); ++id) {
    while (f < graph_.functions.size() && graph_.functions[f].file < id) ++f;
    where->first_function[id] = f;
  }
  where_ = std::move(where);
}

std::optional<FileId> WorkspaceState::find(const std::string& path) const {
  const auto it = where_->by_path.find(path);
  if (it == where_->by_path.end()) return std::nullopt;
  return it->second;
}

WorkspaceState::Changed WorkspaceState::with_file(const std::string& path,
                                                  std::optional<std::string_view> text,
                                                  const WorkspaceSettings& settings) const {
  // Starts as kReadAll with no state, so each early return below asks the caller to read every
  // file again.
  Changed changed;
  if (!reader_) return changed;
  // In classic mode directives are neither digested nor compared: the digest stays 0 and a change
  // never asks for a full reading on their account.
  const bool classic = settings.read.scan == ScanMode::kClassic;
  const std::optional<FileId> id = find(path);
  if (!id) {
    // A new file that defines and includes nothing is read alone, as the last input; any
    // other needs the reading that numbers every file.
    if (!text || (!classic && directive_digest(*text) != directive_digest({}))) return changed;
    auto file = std::make_shared<IndexedFile>();
    file->path = path;
    file->directives = classic ? 0 : directive_digest({});
    // The number given to the reader must be the position push_back gives the file below.
    file->facts = reader_->read_again(static_cast<std::uint32_t>(files_.size()), *text);
    Files files = files_;
    files.push_back(std::move(file));
    changed.change = Change::kRead;
    changed.state = std::make_shared<WorkspaceState>(reader_, std::move(files), settings);
    return changed;
  }
  const IndexedFile& old = *files_[*id];
  auto file = std::make_shared<IndexedFile>();
  file->path = path;
  if (!text) {
    // A file that defined or included nothing leaves the others' reading as it was.
    if (!classic && old.directives != directive_digest({})) return changed;
    // The entry stays, with empty facts, so that the numbers of the files after it do not shift.
    file->removed = true;
  } else {
    file->directives = classic ? 0 : directive_digest(*text);
    if (!classic && (!old.skipped.empty() || file->directives != old.directives)) return changed;
    file->facts = reader_->read_again(*id, *text);
  }
  changed.change = Change::kRead;
  changed.state = with_facts(*id, std::move(file), settings);
  return changed;
}

std::shared_ptr<const WorkspaceState> load_workspace(const std::vector<InputPath>& paths,
                                                     TakenFiles& taken,
                                                     const WorkspaceSettings& settings,
                                                     std::size_t jobs, ReadReport report,
                                                     const TextOverlay& overlay,
                                                     const std::string& index_path) {
  ByteSink& err = report.err;
  // Covers the reading's settings only. The graph's key is compared apart, so when just that
  // differs the index stays open and its facts are still used below.
  const std::uint64_t fingerprint = settings_fingerprint(settings.read, kVersion);
  std::optional<OpenedIndex> opened;
  if (!index_path.empty()) opened = open_index(index_path, fingerprint, err);
  if (opened && unchanged_inputs(opened->head.index(), paths) &&
      opened->head.index().graph_key == graph_key(settings, false) && opened->head.has_graph() &&
      !(overlay && std::any_of(paths.begin(), paths.end(),
                               [&](const InputPath& p) { return overlay(p.path).has_value(); }))) {
    // Nothing changed: the state is the saved graph's, read in place; a reading is made
    // when a file changes.
    std::string why;
    const MappedFile& mapped = opened->file;
    if (opened->head.read_graph(
            why, [&](std::string_view part) { mapped.give_back(part); }, jobs)) {
      CallGraph graph = std::move(*opened->head.index().graph);
      // The graph was read in place, so it takes ownership of the mapped file, which would
      // otherwise be unmapped when `opened` goes at the return.
      graph.storage = std::make_shared<MappedFile>(std::move(opened->file));
      WorkspaceState::Files files;
      files.reserve(paths.size());
      // Facts stay empty here: this state has no reader, so with_file returns before it would need
      // them.
      for (SavedFile& saved_file : opened->head.index().files) {
        auto file = std::make_shared<IndexedFile>();
        file->path = std::move(saved_file.path);
        file->directives = saved_file.directives;
        files.push_back(std::move(file));
      }
      return std::make_shared<WorkspaceState>(std::move(files), std::move(graph));
    }
    refuse_index(index_path, why, err);
    opened.reset();
  }
  if (opened) {
    if (std::string why; !opened->head.read_facts(why)) {
      refuse_index(index_path, why, err);
      opened.reset();
    }
  }
  std::optional<SavedFacts> saved;
  if (opened) saved.emplace(opened->head.index());
  // Digesting is turned on before load(), since the digests handed over with each file are what
  // with_file compares later edits against.
  auto reader = std::make_shared<WorkspaceReader>(settings.read, jobs, std::move(report));
  reader->digest_directives();
  WorkspaceState::Files files;
  std::vector<TakenFile> kept;  // what the index is written from
  reader->load(
      paths, taken,
      [&](TakenFile&& taken_file) {
        auto file = std::make_shared<IndexedFile>();
        file->path = taken_file.path;
        // Copied before the editor mark is put on taken_file below, so the state still counts an
        // open file as read while the index does not.
        file->skipped = taken_file.skipped;
        file->directives = taken_file.directives;
        if (index_path.empty()) {
          file->facts = std::move(taken_file.facts);
        } else {
          // Copied rather than moved, because `kept` needs the same facts for writing the index.
          file->facts = taken_file.facts;
          // An editor's text is not the disk's: its facts are never taken for the file's.
          if (overlay && overlay(taken_file.path)) taken_file.skipped = "open in an editor";
          kept.push_back(std::move(taken_file));
        }
        files.push_back(std::move(file));
      },
      overlay, saved ? &*saved : nullptr);
  const bool write =
      !index_path.empty() && !unchanged_index(kept, opened ? &opened->head.index() : nullptr);
  // Both are needed up to the comparison just above. `saved` was made from the opened index, so it
  // goes first, and the old file is let go before write_index writes to the same path.
  saved.reset();
  opened.reset();
  auto state = std::make_shared<WorkspaceState>(reader, std::move(files), settings);
  if (write) {
    // The graph is kept beside the facts, for a run of the command line on the same tree.
    const bool editor_text =
        overlay && std::any_of(kept.begin(), kept.end(),
                               [](const TakenFile& f) { return f.skipped == "open in an editor"; });
    // The files of other names that the inputs include were read after them.
    std::vector<InputPath> inputs = paths;
    inputs.insert(inputs.end(), reader->included_files().begin(), reader->included_files().end());
    // The graph is left out when an editor's text went into it, since it would not match the files
    // on disk.
    write_index(index_path, fingerprint, kept, inputs, reader->include_directives(),
                graph_key(settings, false), editor_text ? nullptr : &state->graph(), err);
  }
  return state;
}

}  // namespace corvane
