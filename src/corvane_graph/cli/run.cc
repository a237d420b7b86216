#include "corvane_graph/cli/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvane_graph/cli/progress_pace.h"
#include "corvane_graph/cli/usage.h"
#include "corvane_graph/lsp/server.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/model/name_filter.h"
#include "corvane_graph/model/reach.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/model/unused.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/read_file.h"
#include "corvane_graph/writers/dot_writer.h"
#include "corvane_graph/writers/html_page.h"
#include "corvane_graph/writers/json_writer.h"
#include "corvane_graph/writers/jsonl_writer.h"
#include "corvane_graph/writers/macro_insides.h"
#include "corvane_graph/writers/overview_writer.h"
#include "corvane_graph/writers/sites_writer.h"
#include "corvane_graph/writers/tree_writer.h"
#include "corvane_graph/writers/unused_writer.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "platform/text_decoder.h"
#include "platform/working_directory.h"
#include "texts/glyphs.h"

namespace corvane {
namespace {

// Returns `text` fit for a message on a terminal: each control character shown as '?', so
// that no name or path can move the cursor or change the terminal's state. The controls are
// the bytes 0x00-0x1F and 0x7F, and U+0080-U+009F in UTF-8 (bytes C2 80-C2 9F: the C1
// controls, CSI among them, that a UTF-8 terminal obeys). Other bytes stay as they are, those
// from 0x80 up that are no UTF-8 too: they are the text of a name in another encoding, as
// Shift_JIS, whose lead bytes 0x81-0x9F a terminal of that encoding takes for characters.
std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      out += '?';
      ++i;
    } else {
      out += b < 0x20 || b == 0x7F ? '?' : text[i];
    }
  }
  return out;
}

// Splits `list` into its names: the non-empty lines, or with `nul_separated` the non-empty
// runs between NUL bytes. A NUL within a line would cut the name short where the system
// reads it, so such a line is refused: its number goes to `nul_lines`.
std::vector<std::string> split_list(std::string_view list, bool nul_separated,
                                    std::vector<std::size_t>& nul_lines) {
  std::vector<std::string> names;
  const char separator = nul_separated ? '\0' : '\n';
  for (std::size_t number = 1; !list.empty(); ++number) {
    const std::size_t end = list.find(separator);
    const std::string_view name = list.substr(0, end);
    if (!nul_separated && name.find('\0') != std::string_view::npos) {
      nul_lines.push_back(number);
    } else if (!name.empty()) {
      names.emplace_back(name);
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

// Returns "corvane-graph: " and `parts` as one line.
std::string message_line(std::initializer_list<std::string_view> parts) {
  std::string line(kGraphProgram);
  line += ": ";
  for (const std::string_view part : parts) line += part;
  line += '\n';
  return line;
}

// Ends standard output. Returns false, with a message, when some of it was not written.
bool finish_standard_output(const GraphStreams& streams) {
  const Result<void> done = streams.out.commit();
  if (done) return true;
  report(streams.err, {message_line({"write error: ", done.error().text})});
  return false;
}

// One input file as a worker leaves it: its names, or why it could not be read.
struct LoadedFile {
  ScannedFile scanned;
  std::optional<FileIdentity> identity;  // the file read, where the system told
  std::string error;                     // the reason; empty when the file was read and scanned
};

// One path to read, as the inputs gave it.
struct InputPath {
  std::string path;
  std::optional<FileIdentity> identity;  // the file it named when it was collected
  std::uint64_t size = 0;                // the file's length then, where known
  std::string skipped;  // why it is skipped unread (a directory that can't be read)
};

// The paths that one input gave, and its messages.
struct Collected {
  std::vector<InputPath> paths;
  std::vector<std::string> messages;
};

// Returns the paths that `input` gives: itself, or the source files and unreadable
// directories below it, merged in the byte order of their paths.
Collected collect_input(const std::string& input) {
  Collected collected;
  const Result<PathFacts> facts = examine_path(input);
  if (!facts || !facts->directory) {
    // What can't be examined is read all the same, and the read tells why it fails.
    InputPath path;
    path.path = input;
    if (facts) {
      path.identity = facts->identity;
      path.size = facts->size;
    }
    collected.paths.push_back(std::move(path));
    return collected;
  }
  DirectoryListing listing = list_sources(input);
  auto file = listing.files.begin();
  auto dir = listing.unreadable.begin();
  while (file != listing.files.end() || dir != listing.unreadable.end()) {
    if (dir == listing.unreadable.end() ||
        (file != listing.files.end() && file->path < dir->path)) {
      collected.paths.push_back({std::move(file->path), file->identity, file->size, {}});
      ++file;
    } else {
      collected.messages.push_back(dir->path + ": " + dir->reason.text);
      collected.paths.push_back({std::move(dir->path), std::nullopt, 0, dir->reason.text});
      ++dir;
    }
  }
  return collected;
}

// The most bytes of input files read ahead of the graph at once; a larger file is read
// alone, when all before it have been added.
constexpr std::size_t kReadAheadBytes = std::size_t{64} << 20;

// Positions within a file are 32-bit numbers in the graph: a larger file is refused.
constexpr std::uint64_t kMaxInputBytes = UINT32_MAX;

// Hashes a file's identity for the set of files taken.
struct IdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>{}(id.file * 0x9E3779B97F4A7C15ULL ^ id.volume);
  }
};

// Returns `path` written the plain way: "." parts and doubled slashes gone, "dir/.." taken
// away where it can be, no "./" in front. Only the text is looked at.
std::string normal_path(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
  while (normal.starts_with("./")) normal.erase(0, 2);
  return normal;
}

// The definitions (or the undefined name) that a -f or --callers argument names.
struct Selected {
  std::vector<FunctionId> functions;
  UndefinedId undefined = kNoId;
};

// Counts the bytes of `input` against the window of `job` before they are read. Returns
// false only when the run is stopping, and then the worker's result is not used. A file too
// large to take counts for nothing: it is refused before it is read.
bool reserve_for(const InputPath& input, pipeline::JobContext& job) {
  const std::uint64_t size = input.size <= kMaxInputBytes ? input.size : 0;
  return job.reserve(static_cast<std::size_t>(size));
}

class GraphRun {
 public:
  GraphRun(const GraphOptions& options, const GraphStreams& streams)
      : o_(options),
        s_(streams),
        jobs_(options.jobs.value_or(pipeline::thread_count_from_environment())) {}

  GraphExit execute();

 private:
  // Writes "corvane-graph: " and `parts` as one line to standard error, at once.
  void message(std::initializer_list<std::string_view> parts) {
    report(s_.err, {message_line(parts)});
  }
  void lose() { status_ = GraphExit::kIncomplete; }

  void add_inputs(const std::vector<std::string>& inputs, std::vector<InputPath>& paths);
  [[nodiscard]] std::vector<InputPath> collect_paths();
  [[nodiscard]] std::optional<std::string> input_named_by_output(
      const std::vector<InputPath>& paths) const;
  [[nodiscard]] NameFilter ignored_names();
  void read_files(const std::vector<InputPath>& paths, GraphBuilder& builder);
  void read_c_files(const std::vector<InputPath>& paths, GraphBuilder& builder);
  [[nodiscard]] Result<WholeFile> read_input(const InputPath& input, ByteSink& err) const;
  void show_progress(ProgressPace& pace, std::size_t index, const std::string& total,
                     const std::string& path, ByteSink& err) const;

  // Returns, for a worker, what `take(file, loaded)` makes of the bytes of `input`, number
  // `index` of `total`, after showing it on the progress line; or, with `error` set, why it
  // was not read (a directory that could not be walked was reported when it was collected),
  // or nothing at all when the run is stopping. `Loaded` has members `error` and `identity`.
  template <typename Loaded, typename Take>
  [[nodiscard]] Loaded load_input(const InputPath& input, std::size_t index,
                                  const std::string& total, ProgressPace& pace,
                                  pipeline::JobContext& job, const Take& take) const {
    Loaded loaded;
    if (!input.skipped.empty()) {
      loaded.error = input.skipped;
      return loaded;
    }
    ByteSink& err = job.progress();
    show_progress(pace, index, total, input.path, err);
    if (!reserve_for(input, job)) return loaded;
    const Result<WholeFile> file = read_input(input, err);
    if (!file) {
      loaded.error = file.error().text;
      return loaded;
    }
    loaded.identity = file->identity;
    take(*file, loaded);
    return loaded;
  }
  void warn_duplicates(const CallGraph& graph);
  [[nodiscard]] std::optional<Selected> select(const CallGraph& graph, const std::string& arg,
                                               bool allow_undefined);
  void write(const CallGraph& graph, GraphFormat format, const Selected& selected,
             const TextDecoder* decoder, ByteSink& out);

  // Returns the JSON writer's options for this run.
  [[nodiscard]] JsonOptions json_options(const TextDecoder* decoder) const {
    JsonOptions options;
    const std::string_view version = graph_version_text();
    options.generator = std::string(version.substr(0, version.size() - 1));  // no line end
    options.line_comments = !o_.c_switch;
    options.encoding = o_.encoding;
    options.decoder = decoder;
    options.threads = jobs_;
    return options;
  }

  const GraphOptions& o_;
  const GraphStreams& s_;
  const std::size_t jobs_;  // files read and scanned at once, and JSON pieces written
  GraphExit status_ = GraphExit::kOk;
  // The files taken so far: a file reached by two paths is taken once, by the first.
  std::unordered_set<FileIdentity, IdentityHash> taken_;
  // Read as C: every input's macros, and which inputs each includes.
  reader::MacroTable macros_;
  std::optional<IncludeGraph> include_graph_;
};

// Each input is tested, and a directory walked, on the workers (a list of thousands of files
// is as many system calls); the paths and the messages are taken in input order. A file
// reached again (by another path, a link, a directory named twice) is left out, so that it
// is read once and its functions are not their own duplicates; a pipe named twice is then
// read whole by one reader.
void GraphRun::add_inputs(const std::vector<std::string>& inputs, std::vector<InputPath>& paths) {
  const pipeline::Window window{.threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_};
  pipeline::run_in_order(
      inputs.size(), window,
      [&](std::size_t index, pipeline::JobContext&) { return collect_input(inputs[index]); },
      [&](std::size_t, Collected&& collected) {
        for (const std::string& text : collected.messages) {
          message({shown(text)});
          lose();
        }
        for (InputPath& path : collected.paths) {
          if (path.identity && !taken_.insert(*path.identity).second) continue;
          paths.push_back(std::move(path));
        }
      });
}

std::vector<InputPath> GraphRun::collect_paths() {
  std::vector<InputPath> paths;
  add_inputs(o_.inputs, paths);
  for (const FileList& list : o_.files_from) {
    // A list is a text of the system: on Windows its lines end in CR LF. A list of names
    // ended by NUL bytes is data, read as it stands.
    ReadRules rules;
    rules.as = list.nul_separated ? ReadAs::kBytes : ReadAs::kText;
    Result<FileContents> contents = list.path == "-" ? read_standard_input(rules) : [&] {
      Result<WholeFile> file = read_whole_file(list.path, rules);
      if (!file) return Result<FileContents>(file.error());
      return Result<FileContents>(std::move(file->contents));
    }();
    if (!contents) {
      message({shown(list.path), ": ", contents.error().text});
      lose();
      continue;
    }
    std::vector<std::size_t> nul_lines;
    const std::vector<std::string> names =
        split_list(contents->bytes(), list.nul_separated, nul_lines);
    for (const std::size_t line : nul_lines) {
      message({shown(list.path), ":", std::to_string(line),
               ": a name holds a NUL byte (--files0-from reads names ended by NUL)"});
      lose();
    }
    add_inputs(names, paths);
  }
  return paths;
}

// Returns the first input, among the files to read and the lists of their names, that is the
// file -o names (the same file on the same device, by whatever path); nullopt when none is.
std::optional<std::string> GraphRun::input_named_by_output(
    const std::vector<InputPath>& paths) const {
  if (o_.output.empty()) return std::nullopt;
  const Result<FileIdentity> output = identity_of_path(o_.output);
  if (!output) return std::nullopt;  // a file yet to be made is no input
  const auto is_output = [&](const std::string& path) {
    const Result<FileIdentity> input = identity_of_path(path);
    return input && *input == *output;
  };
  for (const FileList& list : o_.files_from) {
    if (list.path != "-" && is_output(list.path)) return list.path;
  }
  for (const InputPath& input : paths) {
    if (!input.skipped.empty()) continue;
    if (input.identity ? *input.identity == *output : is_output(input.path)) return input.path;
  }
  return std::nullopt;
}

// Returns the names that --ignore and --ignore-from leave out; a list that can't be read is
// reported and the run goes on without it.
NameFilter GraphRun::ignored_names() {
  NameFilter filter;
  for (const std::string& name : o_.ignore) filter.add(name);
  ReadRules rules;
  rules.as = ReadAs::kText;
  for (const std::string& list : o_.ignore_from) {
    const Result<FileContents> contents = [&]() -> Result<FileContents> {
      if (list == "-") return read_standard_input(rules);
      Result<WholeFile> file = read_whole_file(list, rules);
      if (!file) return file.error();
      return std::move(file->contents);
    }();
    if (!contents) {
      message({shown(list), ": ", contents.error().text});
      lose();
      continue;
    }
    std::vector<std::size_t> nul_lines;  // a NUL in a pattern matches nothing; such lines go
    for (std::string& line : split_list(contents->bytes(), false, nul_lines)) {
      if (!line.starts_with('#')) filter.add(std::move(line));
    }
  }
  return filter;
}

// Reads the bytes of `input` for a worker: the file, or standard input for "-". On failure
// the reason is reported to `err` (after clearing the progress line on a terminal) and
// returned.
Result<WholeFile> GraphRun::read_input(const InputPath& input, ByteSink& err) const {
  const std::string& path = input.path;
  ReadRules rules;
  rules.max_regular = kMaxInputBytes;
  rules.max_unsized = std::min<std::size_t>(kMaxUnsizedBytes, kMaxInputBytes);
  rules.expected = input.identity;
  // "-" is standard input, a source as any other.
  Result<WholeFile> file = [&]() -> Result<WholeFile> {
    if (path != "-") return read_whole_file(path, rules);
    Result<FileContents> in = read_standard_input(rules);
    if (!in) return in.error();
    return WholeFile{std::move(*in), std::nullopt};
  }();
  if (!file) {
    if (o_.progress && s_.err_is_terminal) report(err, {"\r\x1b[K"});
    report(err, {message_line({shown(path), ": ", file.error().text})});
  }
  return file;
}

// Shows `path`, the input `index` of `total`, on the progress line.
void GraphRun::show_progress(ProgressPace& pace, std::size_t index, const std::string& total,
                             const std::string& path, ByteSink& err) const {
  if (!o_.progress) return;
  if (s_.err_is_terminal) {
    if (pace.due(s_.clock())) {
      report(err, {"\r", kGraphProgram, ": [", std::to_string(index + 1), "/", total, "] ",
                   shown(path), "\x1b[K"});
    }
  } else {
    report(err, {kGraphProgram, ": reading ", shown(path), "\n"});
  }
}

void GraphRun::read_files(const std::vector<InputPath>& paths, GraphBuilder& builder) {
  const std::string total = std::to_string(paths.size());
  const bool progress = o_.progress;
  const bool terminal = s_.err_is_terminal;
  const bool c_switch = o_.c_switch;
  NameFilter ignore = ignored_names();
  NameFilter* const ignore_used = ignore.empty() ? nullptr : &ignore;
  if (o_.defined_only) builder.drop_undefined_calls();
  // On a terminal a file is shown at most ten times a second: a line a file costs a write
  // and a redraw each, more than the scan of a small file.
  ProgressPace pace(100);
  // Each file is read and scanned on a worker; its progress line and message go out
  // through the pipeline, so that they come in input order as in a one-at-a-time run.
  const auto load = [&](std::size_t index, pipeline::JobContext& job) {
    return load_input<LoadedFile>(paths[index], index, total, pace, job,
                                  [&](const WholeFile& file, LoadedFile& loaded) {
                                    loaded.scanned = scan_file(file.contents.bytes(), c_switch);
                                  });
  };
  const auto add = [&](std::size_t index, LoadedFile&& loaded) {
    if (!loaded.error.empty()) {
      builder.add_skipped(paths[index].path, std::move(loaded.error));
      lose();
      return;
    }
    // A file whose identity was not known when it was listed is taken once all the same.
    if (!paths[index].identity && loaded.identity && !taken_.insert(*loaded.identity).second)
      return;
    add_scanned(builder, paths[index].path, loaded.scanned, ignore_used);
  };
  // One job runs here, one file after another; more run on that many workers.
  const pipeline::Window window{
      .threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_, .bytes = kReadAheadBytes};
  pipeline::run_in_order(paths.size(), window, load, add, s_.err);
  if (progress && terminal && !paths.empty()) report(s_.err, {"\r\x1b[K"});
}

// Reads the inputs as C, in two passes: the first takes every file's macros and includes,
// so that the second can expand in each file the macros of the headers it includes,
// wherever they come in the input. Standard input and pipes are kept from the first pass;
// regular files are read again, from the system's cache as a rule.
void GraphRun::read_c_files(const std::vector<InputPath>& paths, GraphBuilder& builder) {
  const std::string total = std::to_string(paths.size());
  NameFilter ignore = ignored_names();
  NameFilter* const ignore_used = ignore.empty() ? nullptr : &ignore;
  if (o_.defined_only) builder.drop_undefined_calls();
  ProgressPace pace(100);
  const pipeline::Window window{
      .threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_, .bytes = kReadAheadBytes};

  // The files taken, in input order: each a file number of the graph.
  struct Taken {
    std::size_t path = 0;              // in `paths`
    std::string skipped;               // why it was not read; empty when it was
    std::optional<std::string> bytes;  // standard input's, kept for the second pass
  };
  std::vector<Taken> taken;
  std::vector<std::vector<IncludeDirective>> includes;
  struct Directives {
    reader::FileDirectives directives;
    std::optional<FileIdentity> identity;
    std::string error;
    std::optional<std::string> bytes;
  };
  const auto first = [&](std::size_t index, pipeline::JobContext& job) {
    const InputPath& input = paths[index];
    return load_input<Directives>(
        input, index, total, pace, job, [&](const WholeFile& file, Directives& loaded) {
          // The file number is given when the file is taken, in input order.
          loaded.directives = reader::read_directives(file.contents.bytes(), 0);
          // What may not give the same bytes twice (standard input, a pipe, a device: anything
          // whose size was not known) is kept for the second pass.
          if (input.path == "-" || input.size == 0)
            loaded.bytes = std::string(file.contents.bytes());
        });
  };
  const auto take = [&](std::size_t index, Directives&& loaded) {
    if (!loaded.error.empty()) {
      taken.push_back({index, std::move(loaded.error), std::nullopt});
      includes.emplace_back();
      lose();
      return;
    }
    // A file whose identity was not known when it was listed is taken once all the same.
    if (!paths[index].identity && loaded.identity && !taken_.insert(*loaded.identity).second)
      return;
    const auto number = static_cast<std::uint32_t>(taken.size());
    for (reader::MacroDraft& macro : loaded.directives.macros.definitions) {
      macro.file = number;
    }
    macros_.add(loaded.directives.macros);
    includes.push_back(std::move(loaded.directives.includes));
    taken.push_back({index, {}, std::move(loaded.bytes)});
  };
  pipeline::run_in_order(paths.size(), window, first, take, s_.err);
  if (o_.progress && s_.err_is_terminal && !paths.empty()) report(s_.err, {"\r\x1b[K"});

  std::vector<std::string> taken_paths;
  taken_paths.reserve(taken.size());
  for (const Taken& t : taken) taken_paths.push_back(paths[t.path].path);
  include_graph_.emplace(taken_paths, includes, o_.include_dirs);
  {
    std::vector<std::string> defined;
    for (const auto& [name, value] : o_.defines) defined.push_back(name);
    macros_.settle(defined, o_.undefines,
                   [&](std::uint32_t file) { return include_graph_->visible(file); });
  }
  includes.clear();

  reader::PreprocessOptions preprocess;
  preprocess.defines = o_.defines;
  preprocess.undefines = o_.undefines;
  preprocess.expand = o_.expand;
  for (const auto& [macro, prefix] : o_.definers) preprocess.definers.push_back({macro, prefix});
  const IncludeGraph& graph = *include_graph_;
  const auto second = [&](std::size_t index, pipeline::JobContext& job) {
    const Taken& t = taken[index];
    LoadedFile loaded;
    if (!t.skipped.empty()) return loaded;
    const auto number = static_cast<std::uint32_t>(index);
    if (t.bytes) {
      loaded.scanned =
          reader::read_source(*t.bytes, number, macros_, graph.visible(number), preprocess);
      return loaded;
    }
    const InputPath& input = paths[t.path];
    if (!reserve_for(input, job)) return loaded;
    const Result<WholeFile> file = read_input(input, job.progress());
    if (!file) {
      loaded.error = file.error().text;
      return loaded;
    }
    loaded.scanned = reader::read_source(file->contents.bytes(), number, macros_,
                                         graph.visible(number), preprocess);
    return loaded;
  };
  const auto add = [&](std::size_t index, LoadedFile&& loaded) {
    const Taken& t = taken[index];
    if (!t.skipped.empty() || !loaded.error.empty()) {
      builder.add_skipped(paths[t.path].path, !t.skipped.empty() ? t.skipped : loaded.error);
      if (t.skipped.empty()) lose();
      return;
    }
    add_scanned(builder, paths[t.path].path, loaded.scanned, ignore_used);
  };
  pipeline::run_in_order(taken.size(), window, second, add, s_.err);
}

void GraphRun::warn_duplicates(const CallGraph& graph) {
  if (graph.duplicates.empty() || o_.duplicates == DuplicateWarning::kNone) return;
  if (o_.duplicates == DuplicateWarning::kSummary) {
    // A large tree has thousands: one line says how many, the list is there when asked for.
    const std::size_t n = graph.duplicates.size();
    message({"warning: ", std::to_string(n), n == 1 ? " name" : " names",
             " defined more than once (--warn=duplicates lists ", n == 1 ? "it" : "them", ")"});
    return;
  }
  message(
      {"warning: names defined more than once (a call binds to the definition in its "
       "own file, else to the first):"});
  for (const DuplicateName& d : graph.duplicates) {
    std::string line = "  " + shown(graph.names[d.name]) + ":";
    bool first = true;
    for (const FunctionId f : graph.definitions_of(d)) {
      const Function& fn = graph.functions[f];
      line += first ? " " : ", ";
      first = false;
      line += shown(graph.files[fn.file].path) + ":" + std::to_string(fn.line);
    }
    message({line});
  }
}

std::optional<Selected> GraphRun::select(const CallGraph& graph, const std::string& arg,
                                         bool allow_undefined) {
  Selected selected;
  selected.functions = definitions_named(graph, arg);
  if (!selected.functions.empty()) return selected;
  const std::size_t colon = arg.rfind(':');
  if (colon != std::string::npos) {
    const std::string file = arg.substr(0, colon);
    const std::vector<FunctionId> named =
        definitions_named(graph, std::string_view(arg).substr(colon + 1));
    // The file as it was taken, else by the same path written another way ("./a.c",
    // "src//a.c"), else the same file by any path (an absolute one, a link).
    const auto pick = [&](const auto& same) {
      for (const FunctionId f : named) {
        if (same(graph.files[graph.functions[f].file].path)) selected.functions.push_back(f);
      }
      return !selected.functions.empty();
    };
    if (pick([&](const std::string& path) { return path == file; })) return selected;
    const std::string normal = normal_path(file);
    if (pick([&](const std::string& path) { return normal_path(path) == normal; })) {
      return selected;
    }
    if (const Result<FileIdentity> identity = identity_of_path(file)) {
      if (pick([&](const std::string& path) {
            const Result<FileIdentity> other = identity_of_path(path);
            return other && *other == *identity;
          })) {
        return selected;
      }
    }
  }
  if (allow_undefined) {
    if (const std::optional<NameId> name = graph.names.find(arg)) {
      for (UndefinedId u = 0; u < graph.undefined.size(); ++u) {
        if (graph.undefined[u].name == *name) {
          selected.undefined = u;
          return selected;
        }
      }
    }
  }
  message({shown(arg), ": no such function in the input"});
  return std::nullopt;
}

void GraphRun::write(const CallGraph& graph, GraphFormat format, const Selected& selected,
                     const TextDecoder* decoder, ByteSink& out) {
  if (o_.unused) {
    write_unused(graph, find_unused(graph), out);
    return;
  }
  switch (format) {
    case GraphFormat::kTree: {
      TreeOptions options;
      options.glyphs = o_.j_switch ? &kShiftJisGlyphs : &kAsciiGlyphs;
      options.depth = o_.depth;
      options.callers = !o_.callers.empty();
      options.locations = o_.locations;
      options.max_children = o_.max_children;
      options.macro_insides = o_.macro_insides;
      if (selected.undefined != kNoId) {
        write_undefined_callers_tree(graph, selected.undefined, options, out);
      } else if (!o_.callers.empty()) {
        write_callers_tree(graph, selected.functions, options, out);
      } else if (!o_.function.empty()) {
        write_tree(graph, selected.functions, options, out);
      } else {
        write_tree(graph, graph.roots, options, out);
      }
      break;
    }
    case GraphFormat::kJson:
    case GraphFormat::kJsonLines: {
      // Cut as the tree and the picture are: to the part -f, --callers and --depth ask for.
      const Reach reach =
          Reach::from(graph, selected.functions, selected.undefined, !o_.callers.empty(), o_.depth);
      JsonCut cut;
      cut.reach = &reach;
      cut.callers = !o_.callers.empty();
      cut.start = o_.callers.empty() ? o_.function : o_.callers;
      cut.functions = selected.functions;
      cut.undefined = selected.undefined;
      cut.depth = o_.depth;
      JsonOptions options = json_options(decoder);
      options.cut = &cut;
      // Paths are kept as given; the directory they are relative to lets a script that runs
      // elsewhere open them. Without it (the directory is gone) the member is left out.
      options.locations = o_.locations;
      if (o_.locations) {
        if (Result<std::string> base = current_directory()) options.base = std::move(*base);
      }
      if (format == GraphFormat::kJson) {
        write_json(graph, options, out);
      } else {
        write_json_lines(graph, options, out);
      }
      break;
    }
    case GraphFormat::kDot: {
      if (o_.group) {
        write_overview(graph, *o_.group, out);
        break;
      }
      DotOptions options;
      options.clusters = o_.clusters;
      options.callers = !o_.callers.empty();
      options.depth = o_.depth;
      options.max_children = o_.max_children;
      DotStarts starts;
      starts.functions = selected.functions;
      starts.undefined = selected.undefined;
      write_dot(graph, starts, options, out);
      break;
    }
    case GraphFormat::kSites: {
      // What a callees tree folds into macros is left out as there; callers are all kept.
      const bool fold = o_.callers.empty() && !o_.macro_insides;
      write_sites(
          graph,
          Reach::from(graph, selected.functions, selected.undefined, !o_.callers.empty(), o_.depth),
          out, fold ? MacroInsides(graph).folded_calls() : std::vector<char>());
      break;
    }
    case GraphFormat::kHtml: {
      PageOptions options{.generator = json_options(decoder).generator,
                          .title = o_.title,
                          .link = o_.link,
                          .embed_sources = o_.embed_sources,
                          .line_comments = !o_.c_switch,
                          .decoder = decoder,
                          .threads = jobs_,
                          .group = o_.group};
      // A failed write leaves `out` failed; the caller reports it when it flushes or closes it.
      [[maybe_unused]] const bool written = write_html_page(graph, options, out);
      break;
    }
  }
}

GraphExit GraphRun::execute() {
  GraphFormat format = o_.group ? GraphFormat::kDot : GraphFormat::kTree;
  if (o_.format) {
    format = *o_.format;
  } else if (!o_.output.empty()) {
    format = format_from_path(o_.output).value_or(format);
  }
  if (o_.group && format != GraphFormat::kDot && format != GraphFormat::kHtml) {
    message({"--group draws Graphviz DOT or the html page only"});
    return GraphExit::kUsage;
  }
  if (o_.clusters && format != GraphFormat::kDot) {
    // An option that would change nothing is a mistake the user wants to hear about.
    message({"--clusters applies only to the dot format"});
    return GraphExit::kUsage;
  }
  std::optional<TextDecoder> decoder;
  if (o_.encoding == "shift_jis") {
    Result<TextDecoder> opened = TextDecoder::open("SHIFT_JIS");
    if (!opened) {
      message({"this system cannot decode shift_jis"});
      return GraphExit::kUsage;
    }
    decoder.emplace(std::move(opened).value());
  }

  const std::vector<InputPath> paths = collect_paths();
  if (const std::optional<std::string> input = input_named_by_output(paths)) {
    message(
        {"input file '", shown(*input), "' is the same as output file '", shown(o_.output), "'"});
    return GraphExit::kUsage;
  }
  GraphBuilder builder;
  if (o_.scan == ScanMode::kClassic) {
    read_files(paths, builder);
  } else {
    read_c_files(paths, builder);
  }
  BindingRules rules;
  if (o_.scan == ScanMode::kC) {
    rules.mode = BindingMode::kLinkage;
    rules.includes = include_graph_ ? &*include_graph_ : nullptr;
    rules.prefer = o_.prefer;
    rules.exclude = o_.exclude;
  }
  const CallGraph graph = builder.finish(rules);
  warn_duplicates(graph);

  Selected selected;
  const std::string& start = o_.callers.empty() ? o_.function : o_.callers;
  if (!start.empty()) {
    std::optional<Selected> found = select(graph, start, !o_.callers.empty());
    if (!found) return GraphExit::kIncomplete;
    selected = std::move(*found);
  }

  const TextDecoder* decoder_used = decoder ? &*decoder : nullptr;
  if (o_.output.empty()) {
    write(graph, format, selected, decoder_used, s_.out);
    if (!finish_standard_output(s_)) lose();
    return status_;
  }
  Result<std::unique_ptr<OutputFile>> file = OutputFile::create(o_.output);
  if (!file) {
    message({shown(o_.output), ": ", file.error().text});
    return GraphExit::kIncomplete;
  }
  write(graph, format, selected, decoder_used, **file);
  if (const Result<void> committed = (*file)->commit(); !committed) {
    message({shown(o_.output), ": ", committed.error().text});
    lose();
  }
  return status_;
}

}  // namespace

GraphExit run_graph(std::span<const std::string> args, const GraphStreams& streams) {
  bool progress_line = false;  // a progress line may stand unfinished on the terminal
  try {
    // --lsp hands the standard streams over to the language server, and stands alone.
    if (std::find(args.begin(), args.end(), "--lsp") != args.end()) {
      if (args.size() == 1) return static_cast<GraphExit>(lsp::serve_language_server());
      report(streams.err, {kGraphProgram, ": --lsp takes no other arguments\nTry '", kGraphProgram,
                           " --help' for more information.\n"});
      return GraphExit::kUsage;
    }
    const ParsedCommand parsed = parse_graph_command(args);
    progress_line = parsed.options.progress && streams.err_is_terminal;
    switch (parsed.action) {
      case CommandAction::kHelp:
        streams.out.write(graph_help_text());
        return finish_standard_output(streams) ? GraphExit::kOk : GraphExit::kIncomplete;
      case CommandAction::kVersion:
        streams.out.write(graph_version_text());
        return finish_standard_output(streams) ? GraphExit::kOk : GraphExit::kIncomplete;
      case CommandAction::kReject:
        report(streams.err, {kGraphProgram, ": ", parsed.error, "\nTry '", kGraphProgram,
                             " --help' for more information.\n"});
        return GraphExit::kUsage;
      case CommandAction::kRun:
        break;
    }
    return GraphRun(parsed.options, streams).execute();
  } catch (const std::bad_alloc&) {
    // Whatever was being built is gone by now, and an output file not committed with it;
    // the message is written without taking any memory.
    if (progress_line) streams.err.write("\r\x1b[K");
    streams.err.write(kGraphProgram);
    streams.err.write(": out of memory\n");
    streams.err.flush();
    return GraphExit::kIncomplete;
  }
}

}  // namespace corvane
