/*
 * Reads a workspace with the help of an index file kept from an earlier reading, and writes that
 * index again afterwards. read_with_index takes the shortest way that still holds: the saved graph
 * as it is, or the saved facts with the graph left to be bound again, or a reading of the sources
 * that is handed the saved facts. An index that can't be used is reported and dropped, and the
 * work falls back to the sources. keep_index comes last, once the caller has a graph, and writes
 * only when the reading asked for it.
 */
#include "corvane_graph/workspace/kept_reading.h"

#include <memory>
#include <utility>

#include "corvane_graph/workspace/digest.h"
#include "corvane_graph/workspace/messages.h"
#include "corvane_graph/workspace/saved_index.h"
#include "platform/cache_directory.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "version/version.h"

namespace corvane {

// The message promises a reading of the sources, so a caller must go on without the index after
// this.
void refuse_index(const std::string& path, std::string_view why, ByteSink& err) {
  report(err, {message_line({shown(path), ": ", why, "; reading the sources"})});
}

// Reads the head only; read_with_index asks for the graph or the facts later, as it needs them. A
// path that can't be examined gives no message, while a file that is there but can't be used gives
// one.
std::optional<OpenedIndex> open_index(const std::string& path, std::uint64_t fingerprint,
                                      ByteSink& err) {
  if (!examine_path(path)) return std::nullopt;  // none yet
  const auto refuse = [&](std::string_view why) {
    refuse_index(path, why, err);
    return std::nullopt;
  };
  Result<MappedFile> file = MappedFile::open(path);
  if (!file) return refuse(file.error().text);
  std::string why;
  std::optional<IndexHead> head = IndexHead::read(file->bytes(), why);
  if (!head) return refuse(why);
  // The fingerprint is made from the read settings and the program's version, so facts gathered
  // under other rules are never mixed in.
  if (head->index().settings != fingerprint) {
    return refuse("made with other options or another version");
  }
  // The mapped file goes along with its head, since the parts read later come from the same
  // mapping.
  return OpenedIndex{std::move(*file), std::move(*head)};
}

// Returns an empty string when there is no cache directory. The same key gives the same file name
// each time.
std::string default_index_path(std::string_view key) {
  const std::optional<std::string> dir = cache_directory("corvane-graph");
  if (!dir) return {};
  const std::uint64_t hash = digest_bytes(key);
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string name;
  // Writes 16 digits from the highest four bits down and keeps leading zeros: a hash of 0x1f gives
  // fourteen zeros and then "1f". The shift is signed so that the loop can end below 0.
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xFU];
  return *dir + "/" + name + ".index";
}

std::uint64_t graph_key(const WorkspaceSettings& settings, bool drop_undefined) {
  std::uint64_t key = digest_bytes(drop_undefined ? "defined-only\xff" : "all\xff");
  // A mark after each glob and another after each list keep different settings apart: "ab" is not
  // taken for "a" and "b", nor an excluded glob for a preferred one. The order of the globs counts
  // too.
  for (const auto* globs : {&settings.exclude, &settings.prefer}) {
    for (const std::string& glob : *globs) key = digest_bytes("\xff", digest_bytes(glob, key));
    key = digest_bytes("\xfe", key);
  }
  // The lowest bit is set so that a key is never 0, which read_with_index and write_index take to
  // mean that no graph is kept.
  return key | 1U;
}

namespace {

// Returns true when `input` is the file `saved` was made from and has not changed since.
bool unchanged_file(const SavedFile& saved, const InputPath& input) {
  // A time of 0 means it is not known, and write_index also saves it for a file that was skipped;
  // neither can prove that the file is the same.
  if (saved.path != input.path || !saved.skipped.empty() || input.modified == 0 ||
      saved.size != input.size) {
    return false;
  }
  if (saved.modified == input.modified) return true;
  // Touched, perhaps not changed: the same bytes give the same facts.
  if (saved.content == 0) return false;
  // Reached when the size is the same but the time is not, as after a checkout that writes the
  // same text again. The file is read to compare digests, and a failed read counts as a change.
  ReadRules rules;
  rules.expected = input.identity;
  const Result<WholeFile> file = read_whole_file(input.path, rules);
  return file && digest_words(file->contents.bytes()) == saved.content;
}

}  // namespace

// It is all or nothing: one changed, added, removed or reordered input gives nullopt. On success
// the result runs parallel to index.files, the given paths first and the included files after
// them.
std::optional<std::vector<InputPath>> unchanged_inputs(const SavedIndex& index,
                                                       const std::vector<InputPath>& paths) {
  // With fewer files in the index than paths given, some input is new.
  if (index.files.size() < paths.size()) return std::nullopt;
  std::vector<InputPath> inputs = paths;
  for (std::size_t i = 0; i < index.files.size(); ++i) {
    if (i >= paths.size()) {
      // A file of another name that the inputs included, read after them.
      const SavedFile& saved = index.files[i];
      if (source_name(saved.path)) return std::nullopt;  // an input no longer given
      // The collector never saw this file, so its size and time are looked up now. Adding it keeps
      // inputs[i] in range for the test below.
      const Result<PathFacts> now = examine_path(saved.path);
      if (!now) return std::nullopt;
      inputs.push_back({saved.path, now->identity, now->size, {}, now->modified});
    }
    if (!unchanged_file(index.files[i], inputs[i])) return std::nullopt;
  }
  return inputs;
}

void write_index(const std::string& path, std::uint64_t fingerprint,
                 std::span<const TakenFile> files, const std::vector<InputPath>& inputs,
                 const std::vector<std::vector<IncludeDirective>>& includes, std::uint64_t key,
                 const CallGraph* graph, ByteSink& err) {
  std::vector<SavedFileView> views;
  views.reserve(files.size());
  // Each view points to the facts inside `files`, so those must stay where they are until
  // encode_index has run. The size and time come from `inputs`, which therefore has to cover the
  // included files as well.
  for (const TakenFile& f : files) {
    const InputPath& input = inputs[f.input];
    // A file that could not be read is kept as skipped, and read again next time.
    views.push_back({f.path, input.size, f.skipped.empty() ? input.modified : 0, f.skipped,
                     f.directives, f.skipped.empty() ? f.content : 0, &f.facts});
  }
  Result<std::unique_ptr<OutputFile>> out = OutputFile::create(path);
  if (out) {
    (*out)->write(encode_index(fingerprint, views, includes, graph != nullptr ? key : 0, graph));
    // The error of a failed commit is put into `out`, so that the one report below serves both a
    // file that can't be created and one that can't be finished. Either way the run goes on
    // without a kept index.
    if (const Result<void> done = (*out)->commit(); !done) out = done.error();
  }
  if (!out) {
    report(err, {message_line({shown(path), ": the index is not kept: ", out.error().text})});
  }
}

// True when the reading took each file from the index and in the same order. The sizes are
// compared because a deleted file leaves no other trace: 3 files saved and 2 read means the index
// is out of date.
bool unchanged_index(std::span<const TakenFile> files, const SavedIndex* index) {
  if (index == nullptr || index->files.size() != files.size()) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].saved || index->files[i].path != files[i].path) return false;
  }
  return true;
}

// A `key` of 0 means that the caller wants no graph kept. When the result holds a graph, its
// `files` stay empty; otherwise the caller binds a graph from `files`.
KeptReading read_with_index(const std::string& index_path, const std::vector<InputPath>& paths,
                            TakenFiles& taken, const ReadSettings& settings, std::size_t jobs,
                            const ReadReport& report, std::uint64_t key) {
  const std::uint64_t fingerprint = settings_fingerprint(settings, kVersion);
  std::optional<OpenedIndex> opened = open_index(index_path, fingerprint, report.err);
  KeptReading reading;
  std::optional<std::vector<InputPath>> unchanged;
  if (opened) unchanged = unchanged_inputs(opened->head.index(), paths);

  // The saved graph is used only if no input changed and it was bound under the same key; the key
  // stands for the globs and for whether undefined names are dropped.
  if (unchanged && key != 0 && opened->head.index().graph_key == key && opened->head.has_graph()) {
    std::string why;
    const MappedFile& file = opened->file;
    // Parts of the mapping are given back as the graph is read. `file` refers into `opened`, so it
    // must not be used once the mapping is moved into the graph's storage.
    if (opened->head.read_graph(
            why, [&](std::string_view part) { file.give_back(part); }, jobs)) {
      reading.graph = std::move(opened->head.index().graph);
      // The graph's large arrays are read where the index is mapped: it stays with them.
      reading.graph->storage = std::make_shared<MappedFile>(std::move(opened->file));
      // Which file includes which, for a question that needs it (includes_of).
      reading.inputs = std::move(*unchanged);
      reading.include_directives = opened->head.index().includes;
      if (settings.scan == ScanMode::kC) {
        // Said as a reading of the sources says it.
        UnexpandedCount unexpanded;
        for (const SavedFile& f : opened->head.index().files) unexpanded.add(f.path, f.facts);
        unexpanded.report_to(report.err, reader::PreprocessOptions());
      }
      return reading;
    }
    refuse_index(index_path, why, report.err);
    // An index whose graph turns out to be unreadable is dropped whole; its facts are not tried.
    opened.reset();
  }
  if (opened) {
    // The facts are read only now, as a graph taken whole returns before this point.
    if (std::string why; !opened->head.read_facts(why)) {
      refuse_index(index_path, why, report.err);
      opened.reset();
    }
  }
  SavedIndex* const index = opened ? &opened->head.index() : nullptr;

  // `unchanged` may still be set after the index was refused above, so the pointer has to be
  // tested as well.
  if (index != nullptr && unchanged) {
    reading.inputs = std::move(*unchanged);
    // Nothing to read: the facts and the includes are the index's own; the graph is bound
    // again by other rules.
    for (std::size_t i = 0; i < index->files.size(); ++i) {
      SavedFile& f = index->files[i];
      // The position in the index serves as the input's number because `inputs` runs parallel to
      // it. No file here was skipped, since unchanged_file turns those down.
      TakenFile file{std::move(f.path), std::move(f.facts), {}, f.directives, i, true, f.content};
      reading.files.push_back(std::move(file));
    }
    if (settings.scan == ScanMode::kC) {
      std::vector<std::string> names;
      names.reserve(reading.files.size());
      UnexpandedCount unexpanded;
      // The names come from reading.files because the paths were moved out of the index in the
      // loop above.
      for (const TakenFile& f : reading.files) {
        names.push_back(f.path);
        unexpanded.add(f.path, f.facts);
      }
      reading.includes.emplace(names, index->includes, settings.include_dirs);
      unexpanded.report_to(report.err, reader::PreprocessOptions());
    }
    // Moved only after the include graph was built from the same directives.
    reading.include_directives = std::move(index->includes);
    // With a key, the index lacks a usable graph for it and is written again with the new one.
    // Without a key it already holds all that this reading has.
    reading.write = key != 0;
    return reading;
  }

  // Some input changed, or there is no index. What is saved is offered to the reader, which gets a
  // null pointer when nothing is.
  std::optional<SavedFacts> facts;
  if (index != nullptr) facts.emplace(*index);
  WorkspaceReader reader(settings, jobs, report);
  reader.digest_directives();
  reader.load(
      paths, taken, [&](TakenFile&& file) { reading.files.push_back(std::move(file)); }, {},
      facts ? &*facts : nullptr);
  reading.lost = reader.lost();
  reading.include_directives = reader.include_directives();
  reading.includes = reader.release_includes();
  // The files of other names that the inputs include were read after them.
  reading.inputs = paths;
  // The given paths come first and the included files after them, which is the order that
  // unchanged_inputs expects of the saved files next time.
  reading.inputs.insert(reading.inputs.end(), reader.included_files().begin(),
                        reader.included_files().end());
  // The index is written again with what this reading found, unless it holds that already.
  reading.write = key != 0 || !unchanged_index(reading.files, index);
  return reading;
}

// Builds the include graph at the first question and keeps it in `reading`, so the pointer is good
// only as long as `reading` is. Returns null for a classic scan or when no directives were kept.
const IncludeGraph* includes_of(KeptReading& reading, const ReadSettings& settings) {
  if (reading.includes) return &*reading.includes;
  if (settings.scan != ScanMode::kC || reading.include_directives.empty()) return nullptr;
  std::vector<std::string> names;
  names.reserve(reading.inputs.size());
  // The names must run parallel to include_directives, included files too, since the two are
  // matched by position.
  for (const InputPath& input : reading.inputs) names.push_back(input.path);
  reading.includes.emplace(names, reading.include_directives, settings.include_dirs);
  return &*reading.includes;
}

// To be called with the settings and key that were given to read_with_index, or the next run will
// not accept what is saved. With a key of 0 the facts are written without the graph.
void keep_index(const std::string& index_path, const KeptReading& reading,
                const ReadSettings& settings, std::uint64_t key, const CallGraph& graph,
                ByteSink& err) {
  if (!reading.write) return;
  write_index(index_path, settings_fingerprint(settings, kVersion), reading.files, reading.inputs,
              reading.include_directives, key, key != 0 ? &graph : nullptr, err);
}

}  // namespace corvane
