#include "corvane_graph/workspace/loader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "corvane_graph/reader/macro_scope.h"
#include "corvane_graph/reader/read_file.h"
#include "corvane_graph/sources/classic_scan.h"
#include "corvane_graph/workspace/build_config.h"
#include "corvane_graph/workspace/digest.h"
#include "corvane_graph/workspace/messages.h"
#include "corvane_graph/workspace/progress_pace.h"
#include "corvane_graph/workspace/saved_index.h"
#include "pipeline/run_in_order.h"
#include "platform/input_files.h"

namespace corvane {
namespace {

// The most bytes of input files read ahead of the graph at once; a larger file is read
// alone, when all before it have been added.
constexpr std::size_t kReadAheadBytes = std::size_t{64} << 20;

// Why a file whose bytes or names did not fit in memory was skipped; short enough to be
// held without an allocation.
constexpr std::string_view kOutOfMemoryText = "out of memory";

// Reports to `err` that the file at `path` is skipped: memory ran out as it was read.
void report_out_of_memory(const ReadReport& report, const std::string& path, ByteSink& err) {
  if (report.progress && report.err_is_terminal) corvane::report(err, {"\r\x1b[K"});
  corvane::report(err, {message_line({shown(path), ": ", kOutOfMemoryText})});
}

// Counts the bytes of `input` against the window of `job` before they are read. Returns
// false only when the run is stopping, and then the worker's result is not used. A file too
// large to take counts for nothing: it is refused before it is read.
bool reserve_for(const InputPath& input, pipeline::JobContext& job) {
  const std::uint64_t size = input.size <= kMaxInputBytes ? input.size : 0;
  return job.reserve(static_cast<std::size_t>(size));
}

// The bytes of one input: the file as read, or the text an overlay gave.
struct InputBytes {
  std::optional<WholeFile> file;
  std::string text;
  [[nodiscard]] std::string_view bytes() const { return file ? file->contents.bytes() : text; }
  [[nodiscard]] std::optional<FileIdentity> identity() const {
    return file ? file->identity : std::nullopt;
  }
};

// Reads the bytes of `input` for a worker: the overlay's text, the file, or standard input
// for "-". On failure the reason is reported to `err` (after clearing the progress line on a
// terminal) and returned.
Result<InputBytes> read_input(const InputPath& input, const TextOverlay& overlay,
                              const ReadReport& report, ByteSink& err) {
  const std::string& path = input.path;
  if (overlay) {
    if (std::optional<std::string> text = overlay(path)) {
      return InputBytes{std::nullopt, std::move(*text)};
    }
  }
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
    if (report.progress && report.err_is_terminal) corvane::report(err, {"\r\x1b[K"});
    corvane::report(err, {message_line({shown(path), ": ", file.error().text})});
    return file.error();
  }
  return InputBytes{std::move(*file), {}};
}

// Shows `path`, the input `index` of `total`, on the progress line.
void show_progress(const ReadReport& report, ProgressPace& pace, std::size_t index,
                   const std::string& total, const std::string& path, ByteSink& err) {
  if (!report.progress) return;
  if (report.err_is_terminal) {
    if (pace.due(report.clock ? report.clock() : 0)) {
      corvane::report(err, {"\r", kGraphProgram, ": [", std::to_string(index + 1), "/", total, "] ",
                            shown(path), "\x1b[K"});
    }
  } else {
    corvane::report(err, {kGraphProgram, ": reading ", shown(path), "\n"});
  }
}

// Returns, for a worker, what `take(bytes, loaded)` makes of the bytes of `input`, number
// `index` of `total`, after showing it on the progress line; or, with `error` set, why it
// was not read (a directory that could not be walked was reported when it was collected),
// or nothing at all when the run is stopping. `Loaded` has members `error` and `identity`.
template <typename Loaded, typename Take>
Loaded load_input(const InputPath& input, std::size_t index, const std::string& total,
                  ProgressPace& pace, pipeline::JobContext& job, const ReadReport& report,
                  const TextOverlay& overlay, const Take& take) {
  Loaded loaded;
  if (!input.skipped.empty()) {
    loaded.error = input.skipped;
    return loaded;
  }
  ByteSink& err = job.progress();
  show_progress(report, pace, index, total, input.path, err);
  if (!reserve_for(input, job)) return loaded;
  try {
    const Result<InputBytes> file = read_input(input, overlay, report, err);
    if (!file) {
      loaded.error = file.error().text;
      return loaded;
    }
    loaded.identity = file->identity();
    take(*file, loaded);
  } catch (const std::bad_alloc&) {
    // A file that does not fit in memory is skipped, and what it held is given back.
    loaded = Loaded();
    loaded.error = kOutOfMemoryText;
    report_out_of_memory(report, input.path, err);
  }
  return loaded;
}

// Returns the unit of `units` (sorted by path) that compiles the input at `path`, or null.
const UnitSettings* unit_of(std::span<const UnitSettings> units, std::string_view path) {
  if (units.empty()) return nullptr;
  const std::string normal = normalize_path(path);
  const auto at = std::lower_bound(
      units.begin(), units.end(), normal,
      [](const UnitSettings& unit, const std::string& p) { return unit.path < p; });
  return at != units.end() && at->path == normal ? &*at : nullptr;
}

// Puts before the directives of each input the files every input reads first (-include),
// then those its own unit reads, as an #include at its top; a file named so is not made to
// include itself.
void add_forced_includes(std::span<const std::string> paths, const ReadSettings& settings,
                         std::vector<std::vector<IncludeDirective>>& includes) {
  if (settings.includes.empty() && settings.units.empty()) return;
  std::vector<std::string> targets;
  for (const std::string& path : settings.includes) targets.push_back(normalize_path(path));
  for (std::size_t f = 0; f < includes.size() && f < paths.size(); ++f) {
    const std::string self = normalize_path(paths[f]);
    std::vector<IncludeDirective> first;
    for (const std::string& target : targets) {
      if (target != self) first.push_back(forced_include(self, target));
    }
    if (const UnitSettings* unit = unit_of(settings.units, self)) {
      for (const std::string& path : unit->includes) {
        const std::string target = normalize_path(path);
        if (target != self) first.push_back(forced_include(self, target));
      }
    }
    if (first.empty()) continue;
    includes[f].insert(includes[f].begin(), std::make_move_iterator(first.begin()),
                       std::make_move_iterator(first.end()));
  }
}

// Puts before the directives of each input that no unit of the build compiles and one
// input alone includes, a unit's, an #include of that unit: it is read as part of the
// unit's text, so it sees what the unit sees (Linux's kernel/sched/deadline.c, which
// build_policy.c includes after sched.h, and kernel/rcu/tree_exp.h, after tree.c's own
// statics). A header that headers include keeps its own sight: theirs would bring what
// they define after it. Returns false when there is none.
bool add_includers(std::span<const std::string> paths, const ReadSettings& settings,
                   const IncludeGraph& graph,
                   std::vector<std::vector<IncludeDirective>>& includes) {
  if (settings.units.empty()) return false;
  constexpr std::uint32_t kNoIncluder = UINT32_MAX;
  constexpr std::uint32_t kMany = UINT32_MAX - 1;
  std::vector<std::uint32_t> includer(includes.size(), kNoIncluder);
  for (std::uint32_t f = 0; f < includes.size(); ++f) {
    for (const std::uint32_t header : graph.direct(f)) {
      if (header == f || header >= includer.size()) continue;
      includer[header] = includer[header] == kNoIncluder || includer[header] == f ? f : kMany;
    }
  }
  bool added = false;
  for (std::size_t f = 0; f < includes.size() && f < paths.size(); ++f) {
    const std::uint32_t by = includer[f];
    if (by == kNoIncluder || by == kMany || unit_of(settings.units, paths[f]) != nullptr ||
        unit_of(settings.units, paths[by]) == nullptr) {
      continue;
    }
    includes[f].insert(includes[f].begin(),
                       forced_include(normalize_path(paths[f]), normalize_path(paths[by])));
    added = true;
  }
  return added;
}

// Where the messages of a read whose failure is told elsewhere go.
class Unheard final : public ByteSink {
 public:
  Unheard() : ByteSink(16) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return true; }
};

// One input file as a worker leaves it: its facts, or why it could not be read.
struct LoadedFile {
  ScannedFile scanned;
  std::uint64_t directives = 0;
  bool saved = false;                    // the facts are the saved ones
  std::uint64_t content = 0;             // digest_words of its bytes, with `directives`
  std::optional<FileIdentity> identity;  // the file read, where the system told
  std::string error;                     // the reason; empty when the file was read and scanned
};

}  // namespace

void WorkspaceReader::load(const std::vector<InputPath>& paths, TakenFiles& taken,
                           const std::function<void(TakenFile&&)>& take, const TextOverlay& overlay,
                           const SavedFacts* saved) {
  const std::function<void(TakenFile &&)> counted = [&](TakenFile&& file) {
    if (report_.on_file) report_.on_file();
    take(std::move(file));
  };
  const std::function<void(TakenFile &&)>& handed = report_.on_file ? counted : take;
  included_.clear();
  if (settings_.scan == ScanMode::kClassic) {
    read_classic(paths, taken, handed, overlay, saved);
  } else {
    read_c(paths, taken, handed, overlay, saved);
  }
}

void WorkspaceReader::read_classic(const std::vector<InputPath>& paths, TakenFiles& taken,
                                   const std::function<void(TakenFile&&)>& take,
                                   const TextOverlay& overlay, const SavedFacts* saved) {
  const std::string total = std::to_string(paths.size());
  const bool c_switch = settings_.c_switch;
  // On a terminal a file is shown at most ten times a second: a line a file costs a write
  // and a redraw each, more than the scan of a small file.
  ProgressPace pace(100);
  // Each file is read and scanned on a worker; its progress line and message go out
  // through the pipeline, so that they come in input order as in a one-at-a-time run.
  const auto load = [&](std::size_t index, pipeline::JobContext& job) {
    if (saved != nullptr && (!overlay || !overlay(paths[index].path))) {
      if (const SavedFile* file = saved->unchanged(paths[index])) {
        LoadedFile loaded;
        loaded.scanned = file->facts;
        loaded.directives = file->directives;
        loaded.content = file->content;
        loaded.saved = true;
        return loaded;
      }
    }
    return load_input<LoadedFile>(paths[index], index, total, pace, job, report_, overlay,
                                  [&](const InputBytes& file, LoadedFile& loaded) {
                                    loaded.scanned = scan_file(file.bytes(), c_switch);
                                    if (digests_) {
                                      loaded.directives = directive_digest(file.bytes());
                                      loaded.content = digest_words(file.bytes());
                                    }
                                  });
  };
  const auto add = [&](std::size_t index, LoadedFile&& loaded) {
    if (!loaded.error.empty()) {
      take({paths[index].path, {}, std::move(loaded.error), 0, index});
      lost_ = true;
      return;
    }
    // A file whose identity was not known when it was listed is taken once all the same.
    if (!paths[index].identity && loaded.identity && !taken.insert(*loaded.identity).second) return;
    take({paths[index].path,
          std::move(loaded.scanned),
          {},
          loaded.directives,
          index,
          loaded.saved,
          loaded.content});
  };
  // One job runs here, one file after another; more run on that many workers.
  const pipeline::Window window{
      .threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_, .bytes = kReadAheadBytes};
  pipeline::run_in_order(paths.size(), window, load, add, report_.err);
  if (report_.progress && report_.err_is_terminal && !paths.empty()) {
    report(report_.err, {"\r\x1b[K"});
  }
}

// Standard input and pipes are kept from the first pass; regular files are read again, from
// the system's cache as a rule.
void WorkspaceReader::read_c(const std::vector<InputPath>& paths, TakenFiles& taken_files,
                             const std::function<void(TakenFile&&)>& take,
                             const TextOverlay& overlay, const SavedFacts* saved) {
  const std::string total = std::to_string(paths.size());
  ProgressPace pace(100);
  const pipeline::Window window{
      .threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_, .bytes = kReadAheadBytes};
  macros_ = reader::MacroTable();
  includes_.reset();

  // The files taken, in input order: each a file number of the graph.
  struct Taken {
    std::size_t path = 0;              // in `paths`
    std::string skipped;               // why it was not read; empty when it was
    std::optional<std::string> bytes;  // standard input's, kept for the second pass
    std::uint64_t directives = 0;
    std::uint64_t content = 0;
  };
  std::vector<Taken> taken;
  std::vector<std::vector<IncludeDirective>> includes;
  // For each file taken, the branch of each #include and the table's index of its first
  // condition: what decides, once the configuration is settled, which includes count.
  std::vector<std::vector<reader::IncludeBranch>> branches;
  std::vector<std::uint32_t> first_conditions;
  struct Directives {
    reader::FileDirectives directives;  // its drafts of macros are dropped once kept
    reader::KeptMacros macros;
    std::optional<FileIdentity> identity;
    std::string error;
    std::optional<std::string> bytes;
    std::uint64_t digest = 0;
    std::uint64_t content = 0;
  };
  // A saved file's facts stand only if every file's directives are as they were saved.
  const bool reuse = saved != nullptr;
  if (reuse) digests_ = true;
  // The inputs given, then the files of other names they include.
  const auto input_at = [&](std::size_t index) -> const InputPath& {
    return index < paths.size() ? paths[index] : included_[index - paths.size()];
  };
  const auto first = [&](std::size_t index, pipeline::JobContext& job) {
    const InputPath& input = input_at(index);
    return load_input<Directives>(input, index, total, pace, job, report_, overlay,
                                  [&](const InputBytes& file, Directives& loaded) {
                                    // The file number is given when the file is taken, in input
                                    // order.
                                    loaded.directives = reader::read_directives(file.bytes(), 0);
                                    // Kept here, on the worker: the table only takes them.
                                    loaded.macros = reader::keep_macros(loaded.directives.macros);
                                    loaded.directives.macros.definitions = {};
                                    loaded.directives.macros.conditions = {};
                                    loaded.directives.spellings.reset();
                                    if (digests_) {
                                      loaded.digest = directive_digest(file.bytes());
                                      loaded.content = digest_words(file.bytes());
                                    }
                                    // What may not give the same bytes twice (standard input, a
                                    // pipe, a device: anything whose size was not known) is kept
                                    // for the second pass, and so is an overlay's text.
                                    if (input.path == "-" || input.size == 0 || !file.file)
                                      loaded.bytes = std::string(file.bytes());
                                  });
  };
  const auto keep = [&](std::size_t index, Directives&& loaded) {
    if (!loaded.error.empty()) {
      taken.push_back({index, std::move(loaded.error), std::nullopt, 0, 0});
      includes.emplace_back();
      branches.emplace_back();
      first_conditions.push_back(0);
      lost_ = true;
      return;
    }
    // A file whose identity was not known when it was listed is taken once all the same.
    if (!input_at(index).identity && loaded.identity &&
        !taken_files.insert(*loaded.identity).second)
      return;
    const auto number = static_cast<std::uint32_t>(taken.size());
    for (reader::MacroDefinition& macro : loaded.macros.definitions) macro.file = number;
    first_conditions.push_back(macros_.add(std::move(loaded.macros)));
    includes.push_back(std::move(loaded.directives.includes));
    branches.push_back(std::move(loaded.directives.macros.includes));
    taken.push_back({index, {}, std::move(loaded.bytes), loaded.digest, loaded.content});
  };
  pipeline::run_in_order(paths.size(), window, first, keep, report_.err);
  std::vector<std::string> taken_paths;
  taken_paths.reserve(taken.size());
  for (const Taken& t : taken) taken_paths.push_back(input_at(t.path).path);
  // A file of another name than a source's that an input includes is read as an input
  // too, after the others, and so in turn are those it includes.
  for (std::size_t from = 0; from < taken.size();) {
    std::vector<IncludedInput> found =
        included_inputs(taken_paths, includes, from, settings_.include_dirs, taken_files);
    from = taken.size();
    if (found.empty()) break;
    const std::size_t base = paths.size() + included_.size();
    for (IncludedInput& f : found) included_.push_back(std::move(f.input));
    pipeline::run_in_order(
        found.size(), window,
        [&](std::size_t index, pipeline::JobContext& job) { return first(base + index, job); },
        [&](std::size_t index, Directives&& loaded) { keep(base + index, std::move(loaded)); },
        report_.err);
    // Its text is read as part of its includer's, so it sees what the includer sees: an
    // include of the includer, first, stands for that.
    for (std::size_t t = from; t < taken.size(); ++t) {
      taken_paths.push_back(input_at(taken[t].path).path);
      const IncludedInput& f = found[taken[t].path - base];
      if (taken[t].skipped.empty() && !f.includer_name.empty()) {
        includes[t].insert(includes[t].begin(), IncludeDirective{f.includer_name, false, 0});
      }
    }
  }
  if (report_.progress && report_.err_is_terminal && !paths.empty()) {
    report(report_.err, {"\r\x1b[K"});
  }
  // Which definitions any file reads is settled first; an #include in a branch that this
  // leaves out brings nothing, so the graph is made of the others; then what each file
  // reads for certain, through that graph.
  // Whether the saved facts still hold: the same files, each with the directives it had.
  bool same_directives = reuse && saved->size() == taken.size();
  for (std::size_t i = 0; same_directives && i < taken.size(); ++i) {
    const SavedFile* file = saved->find(input_at(taken[i].path).path);
    same_directives = file != nullptr && taken[i].skipped.empty() && file->skipped.empty() &&
                      file->directives == taken[i].directives;
  }
  macros_.index(jobs_);
  {
    std::vector<std::string> defined;
    for (const auto& [name, value] : settings_.defines) defined.push_back(name);
    std::vector<std::string> by_units;
    for (const UnitSettings& unit : settings_.units) {
      for (const auto& [name, value] : unit.macros) {
        if (value) by_units.push_back(name);
      }
    }
    macros_.set_undefined_prefixes(settings_.undefined_prefixes);
    macros_.settle_live(defined, settings_.undefines, by_units);
  }
  note_context_names(branches, first_conditions, includes);
  for (std::size_t f = 0; f < includes.size(); ++f) {
    includes[f] =
        reader::includes_read(std::move(includes[f]), branches[f], first_conditions[f], macros_);
  }
  branches.clear();
  add_forced_includes(taken_paths, settings_, includes);
  includes_.emplace(taken_paths, includes, settings_.include_dirs);
  included_by_text_.assign(taken.size(), false);
  for (std::uint32_t f = 0; f < taken.size(); ++f) included_by_text_[f] = includes_->included(f);
  if (add_includers(taken_paths, settings_, *includes_, includes)) {
    includes_.emplace(taken_paths, includes, settings_.include_dirs);
  }
  macros_.settle_certain([&](std::uint32_t file) { return includes_->visible(file); });
  // The directives the graph was made of, for an index to make it again from.
  if (digests_) include_directives_ = std::move(includes);
  includes.clear();

  preprocess_ = reader::PreprocessOptions();
  preprocess_.defines = settings_.defines;
  preprocess_.undefines = settings_.undefines;
  preprocess_.undefined_prefixes = settings_.undefined_prefixes;
  reader::make_command_line(preprocess_);
  preprocess_.expand = settings_.expand;
  for (const auto& [macro, prefix] : settings_.definers) {
    preprocess_.definers.push_back({macro, prefix});
  }
  // A file a unit of the build compiles is read with that unit's own -D and -U too; its
  // options share the run's macros, made once.
  reader::PreprocessOptions unit_base = preprocess_;
  unit_base.defines.clear();
  unit_base.undefines.clear();
  const auto options_of = [&](const std::string& path,
                              reader::PreprocessOptions& own) -> const reader::PreprocessOptions& {
    const UnitSettings* unit = unit_of(settings_.units, path);
    if (unit == nullptr) return preprocess_;
    if (unit->macros.empty()) {
      own = preprocess_;
    } else {
      own = unit_base;
      own.unit_macros = unit->macros;
    }
    own.compiled_unit = true;
    return own;
  };
  const IncludeGraph& graph = *includes_;
  // The bytes of a file for a reading of a unit in its context: as kept, or read again.
  // A file that cannot be read now is told when the second pass reads it.
  const auto bytes_of = [&](std::uint32_t number) -> std::string {
    const Taken& t = taken[number];
    if (!t.skipped.empty()) return {};
    if (t.bytes) return *t.bytes;
    Unheard unheard;
    const ReadReport quiet{
        .err = unheard, .progress = false, .err_is_terminal = false, .clock = {}, .on_file = {}};
    const Result<InputBytes> file = read_input(input_at(t.path), overlay, quiet, unheard);
    return file ? std::string(file->bytes()) : std::string();
  };
  // The units read in their context first, so that the headers they read in place get
  // those readings with their own, in input order. Not when every file stands as saved.
  readings_.assign(taken.size(), {});
  std::vector<std::uint32_t> units;
  for (std::uint32_t f = 0; f < taken.size(); ++f) {
    if (taken[f].skipped.empty() && reads_in_context(f)) units.push_back(f);
  }
  const bool all_saved =
      same_directives && std::all_of(taken.begin(), taken.end(), [&](const Taken& t) {
        return !(overlay && overlay(input_at(t.path).path)) && saved->unchanged(input_at(t.path));
      });
  if (all_saved) units.clear();
  std::vector<std::optional<ScannedFile>> unit_facts(taken.size());
  {
    pipeline::run_in_order(
        units.size(), window,
        [&](std::size_t u, pipeline::JobContext&) -> std::optional<reader::UnitReading> {
          const std::uint32_t number = units[u];
          try {
            const std::string raw = bytes_of(number);
            reader::PreprocessOptions own;
            return read_unit(raw, number, bytes_of,
                             options_of(input_at(taken[number].path).path, own));
          } catch (const std::bad_alloc&) {
            return std::nullopt;  // read alone in the second pass
          }
        },
        [&](std::size_t u, std::optional<reader::UnitReading>&& reading) {
          if (!reading) return;
          unit_facts[units[u]] = std::move(reading->facts);
          // Each header's readings in one, each definition once: most units give the same.
          for (auto& [header, facts] : reading->headers) {
            if (readings_[header].empty()) {
              readings_[header].push_back(std::move(facts));
            } else {
              add_reading(readings_[header].front(), facts);
            }
          }
        },
        report_.err);
  }
  UnexpandedCount unexpanded;
  const auto second = [&](std::size_t index, pipeline::JobContext& job) {
    const Taken& t = taken[index];
    LoadedFile loaded;
    if (!t.skipped.empty()) return loaded;
    const auto number = static_cast<std::uint32_t>(index);
    const InputPath& input = input_at(t.path);
    if (same_directives && !(overlay && overlay(input.path))) {
      if (const SavedFile* file = saved->unchanged(input, t.content)) {
        loaded.scanned = file->facts;
        loaded.saved = true;
        return loaded;
      }
    }
    if (unit_facts[number]) {
      loaded.scanned = std::move(*unit_facts[number]);
      return loaded;
    }
    if (!t.bytes && !reserve_for(input, job)) return loaded;
    reader::PreprocessOptions own;
    const reader::PreprocessOptions& options = options_of(input.path, own);
    try {
      if (t.bytes) {
        loaded.scanned =
            reader::facts_of(*t.bytes, number, macros_, graph.visible(number), options);
      } else {
        const Result<InputBytes> file = read_input(input, overlay, report_, job.progress());
        if (!file) {
          loaded.error = file.error().text;
          return loaded;
        }
        loaded.scanned =
            reader::facts_of(file->bytes(), number, macros_, graph.visible(number), options);
      }
      for (const ScannedFile& reading : readings_[number]) add_reading(loaded.scanned, reading);
    } catch (const std::bad_alloc&) {
      loaded = LoadedFile();
      loaded.error = kOutOfMemoryText;
      report_out_of_memory(report_, input.path, job.progress());
    }
    return loaded;
  };
  const auto add = [&](std::size_t index, LoadedFile&& loaded) {
    const Taken& t = taken[index];
    if (!t.skipped.empty() || !loaded.error.empty()) {
      std::string reason = t.skipped;
      if (reason.empty()) reason = std::move(loaded.error);
      take({input_at(t.path).path, {}, std::move(reason), 0, t.path});
      if (t.skipped.empty()) lost_ = true;
      return;
    }
    unexpanded.add(input_at(t.path).path, loaded.scanned);
    take({input_at(t.path).path,
          std::move(loaded.scanned),
          {},
          t.directives,
          t.path,
          loaded.saved,
          t.content});
  };
  pipeline::run_in_order(taken.size(), window, second, add, report_.err);
  unexpanded.report_to(report_.err, preprocess_);
}

void UnexpandedCount::add(const std::string& path, const ScannedFile& facts) {
  if (facts.unexpanded == 0) return;
  if (count_ == 0) {
    first_ = shown(path) + ":" + std::to_string(facts.unexpanded_line) + ": " +
             shown(facts.unexpanded_macro);
  }
  count_ += facts.unexpanded;
}

void UnexpandedCount::report_to(ByteSink& err, const reader::PreprocessOptions& bounds) const {
  if (count_ == 0) return;
  report(
      err,
      {message_line({"warning: ", first_, ": macro invocation past the bounds of expansion (",
                     std::to_string(bounds.max_depth), " levels, ",
                     std::to_string(bounds.max_tokens), " tokens), left as written",
                     count_ == 1 ? std::string() : " (" + std::to_string(count_ - 1) + " more)"})});
}

ScannedFile WorkspaceReader::read_again(std::uint32_t number, std::string_view text) const {
  if (settings_.scan == ScanMode::kClassic || !includes_) {
    return scan_file(text, settings_.c_switch);
  }
  // A unit is read again alone; a header gets the readings its units gave in the last load.
  ScannedFile facts =
      reader::facts_of(text, number, macros_, includes_->visible(number), preprocess_);
  if (number < readings_.size()) {
    for (const ScannedFile& reading : readings_[number]) add_reading(facts, reading);
  }
  return facts;
}

void WorkspaceReader::note_context_names(
    std::span<const std::vector<reader::IncludeBranch>> branches,
    std::span<const std::uint32_t> first, std::span<const std::vector<IncludeDirective>> named) {
  context_names_.assign(branches.size(), {});
  computed_.assign(branches.size(), false);
  for (std::size_t f = 0; f < branches.size(); ++f) {
    // More #include directives than name a file as written: one is made by macros.
    computed_[f] = f < named.size() && branches[f].size() > named[f].size();
    std::vector<std::string_view>& names = context_names_[f];
    for (const reader::IncludeBranch& branch : branches[f]) {
      if (branch.never || branch.condition >= reader::kUnknownCondition) continue;
      for (const reader::Token& token : macros_.condition_tokens(first[f] + branch.condition)) {
        if (token.kind == reader::TokenKind::kIdentifier && token.text != "defined") {
          names.push_back(token.text);
        }
      }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string_view name : names) any_context_name_.insert(name);
  }
  closure_names_.clear();
}

std::span<const std::string_view> WorkspaceReader::closure_names(std::uint32_t header) const {
  const std::lock_guard lock(closure_mutex_);
  const auto [at, added] = closure_names_.try_emplace(header);
  if (added) {
    std::vector<std::string_view>& names = at->second;
    const auto take = [&](std::uint32_t file) {
      if (file < context_names_.size()) {
        names.insert(names.end(), context_names_[file].begin(), context_names_[file].end());
      }
    };
    take(header);
    for (const std::uint32_t file : includes_->visible(header)) take(file);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  }
  return at->second;
}

bool WorkspaceReader::reads_in_context(std::uint32_t file) const {
  if (!includes_ || file >= context_names_.size() || file >= included_by_text_.size() ||
      included_by_text_[file]) {
    return false;
  }
  const std::pair<std::uint32_t, std::uint32_t> range = macros_.definitions_in(file);
  const std::uint32_t first = range.first;
  const std::uint32_t last = range.second;
  bool tested = false;  // a name it defines is tested around an #include of some file
  for (std::uint32_t m = first; m < last && !tested; ++m) {
    tested = any_context_name_.contains(macros_.at(m).name);
  }
  if (!tested) return false;
  const auto defined = [&](std::string_view name) {
    for (std::uint32_t m = first; m < last; ++m) {
      if (macros_.at(m).name == name) return true;
    }
    return false;
  };
  return std::any_of(includes_->direct(file).begin(), includes_->direct(file).end(),
                     [&](std::uint32_t header) {
                       const std::span<const std::string_view> names = closure_names(header);
                       return std::any_of(names.begin(), names.end(), defined);
                     });
}

bool WorkspaceReader::in_place(std::uint32_t header,
                               const std::function<bool(std::string_view)>& defined) const {
  if (header < computed_.size() && computed_[header]) return true;
  // A header that defines again a name defined so far changes its meaning in order.
  const auto [first, last] = macros_.definitions_in(header);
  for (std::uint32_t m = first; m < last; ++m) {
    if (defined(macros_.at(m).name)) return true;
  }
  const std::span<const std::string_view> names = closure_names(header);
  return std::any_of(names.begin(), names.end(), defined);
}

reader::UnitReading WorkspaceReader::read_unit(
    std::string_view raw, std::uint32_t file,
    const std::function<std::string(std::uint32_t)>& bytes_of,
    const reader::PreprocessOptions& options) const {
  reader::UnitContext context;
  const IncludeGraph& graph = *includes_;
  context.resolve = [&](std::uint32_t from, std::string_view path, bool angled) {
    const std::uint32_t found = graph.resolve(from, path, angled);
    return found == UINT32_MAX ? reader::kNoFile : found;
  };
  context.visible = [&](std::uint32_t of) { return graph.visible(of); };
  context.in_place = [&](std::uint32_t header,
                         const std::function<bool(std::string_view)>& defined) {
    return in_place(header, defined);
  };
  return reader::read_in_context(raw, file, macros_, graph.visible(file), options,
                                 std::move(context), bytes_of);
}

std::uint64_t directive_digest(std::string_view raw) {
  std::uint64_t hash = kDigestStart;
  bool continued = false;  // the line before ended in a backslash
  for (std::uint32_t number = 1; !raw.empty(); ++number) {
    const std::size_t end = raw.find('\n');
    std::string_view line = raw.substr(0, end);
    // A CR LF line end is a line end: an editor's text and the file on disk may differ in it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t\f\v\r");
    if (continued || (first != std::string_view::npos && line[first] == '#')) {
      // The table knows a directive by its line too; a byte no text holds ends the line.
      const char place[] = {static_cast<char>(number), static_cast<char>(number >> 8),
                            static_cast<char>(number >> 16), static_cast<char>(number >> 24)};
      hash = digest_bytes(std::string_view(place, sizeof place), hash);
      hash = digest_bytes("\xff", digest_bytes(line, hash));
      const std::size_t last = line.find_last_not_of(" \t\f\v\r");
      continued = last != std::string_view::npos && line[last] == '\\';
    }
    if (end == std::string_view::npos) break;
    raw.remove_prefix(end + 1);
  }
  return hash;
}

}  // namespace corvane
