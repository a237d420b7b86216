#include "corvane_graph/cli/run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/cli/usage.h"
#include "corvane_graph/cli/workspace_file.h"
#include "corvane_graph/lsp/server.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/macro_uses.h"
#include "corvane_graph/model/name_filter.h"
#include "corvane_graph/model/reach.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/model/unused.h"
#include "corvane_graph/workspace/build_config.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/kept_reading.h"
#include "corvane_graph/workspace/loader.h"
#include "corvane_graph/workspace/messages.h"
#include "corvane_graph/writers/dot_writer.h"
#include "corvane_graph/writers/html_page.h"
#include "corvane_graph/writers/json_writer.h"
#include "corvane_graph/writers/jsonl_writer.h"
#include "corvane_graph/writers/macro_insides.h"
#include "corvane_graph/writers/overview_writer.h"
#include "corvane_graph/writers/sites_writer.h"
#include "corvane_graph/writers/tree_writer.h"
#include "corvane_graph/writers/unused_writer.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "platform/text_decoder.h"
#include "platform/working_directory.h"
#include "texts/glyphs.h"

namespace corvane {
namespace {

// Ends standard output. Returns false, with a message, when some of it was not written.
bool finish_standard_output(const GraphStreams& streams) {
  const Result<void> done = streams.out.commit();
  if (done) return true;
  report(streams.err, {message_line({"write error: ", done.error().text})});
  return false;
}

// Returns `path` written the plain way: "." parts and doubled slashes gone, "dir/.." taken
// away where it can be, no "./" in front. Only the text is looked at.
std::string normal_path(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
  while (normal.starts_with("./")) normal.erase(0, 2);
  return normal;
}

// The definitions (or the undefined name, or the macro) that a -f or --callers argument
// names. A macro's name selects what it expands to, with `macro_only`; a name that is a
// function and a macro selects the functions with the macro beside, or the macro when more
// functions use it than call them.
struct Selected {
  std::vector<FunctionId> functions;
  UndefinedId undefined = kNoId;
  std::optional<MacroUses> macro;
  bool macro_only = false;
};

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

  [[nodiscard]] std::vector<InputPath> collect_paths(TakenFiles& taken,
                                                     const std::vector<std::string>& more);
  [[nodiscard]] std::optional<WorkspaceSettings> settings_with_build();
  [[nodiscard]] std::optional<std::string> input_named_by_output(
      const std::vector<InputPath>& paths) const;
  [[nodiscard]] NameFilter ignored_names();
  void warn_duplicates(const CallGraph& graph);
  [[nodiscard]] std::optional<Selected> select(
      const CallGraph& graph, const std::string& arg, bool allow_undefined,
      const std::function<const IncludeGraph*()>& includes);
  void write(const CallGraph& graph, GraphFormat format, const Selected& selected,
             const TextDecoder* decoder, ByteSink& out);
  // Returns the part of the graph -f, --callers and --depth ask for.
  [[nodiscard]] Reach cut_reach(const CallGraph& graph, const Selected& selected) const {
    if (selected.macro_only) {
      return Reach::from_macro(graph, *selected.macro, !o_.callers.empty(), o_.depth);
    }
    return Reach::from(graph, selected.functions, selected.undefined, !o_.callers.empty(),
                       o_.depth);
  }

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
};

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

// Returns the settings of the options with the build's configuration added: the one the
// options name, else one found at the top of the inputs (a single directory operand, else
// the current directory). Nullopt when a file the options name could not be read (said).
std::optional<WorkspaceSettings> GraphRun::settings_with_build() {
  WorkspaceSettings settings = workspace_settings(o_);
  if (settings.read.scan != ScanMode::kC) return settings;
  BuildConfigSearch search;
  if (Result<std::string> here = current_directory()) search.here = std::move(*here);
  search.compile_commands = o_.compile_commands;
  search.kconfig = o_.kconfig;
  search.look = o_.build_config;
  if (o_.inputs.size() == 1 && o_.files_from.empty()) {
    const Result<PathFacts> facts = examine_path(o_.inputs[0]);
    if (facts && facts->directory) search.root = o_.inputs[0];
  }
  std::vector<std::string> warnings;
  if (const Result<void> added = add_build_config(search, settings, warnings); !added) {
    message({shown(added.error().text)});
    return std::nullopt;
  }
  for (const std::string& warning : warnings) message({"warning: ", shown(warning)});
  for (std::string& include : settings.read.includes) {
    include = relative_to(search.here, include);
  }
  for (UnitSettings& unit : settings.read.units) {
    for (std::string& include : unit.includes) include = relative_to(search.here, include);
  }
  return settings;
}

// Returns the names that --ignore and --ignore-from leave out; a list that can't be read is
// reported and the run goes on without it.
// Returns the paths the inputs and the lists of names give, each file once.
std::vector<InputPath> GraphRun::collect_paths(TakenFiles& taken,
                                               const std::vector<std::string>& more) {
  InputCollector collector(jobs_, s_.err);
  collector.add(o_.inputs);
  if (!more.empty()) collector.add(more);
  for (const FileList& list : o_.files_from) collector.add_list(list);
  if (collector.lost()) lose();
  taken = std::move(collector.taken());
  return collector.paths();
}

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
                                         bool allow_undefined,
                                         const std::function<const IncludeGraph*()>& includes) {
  Selected selected;
  const auto macro = [&] {
    if (!may_have_uses(graph, arg)) return false;
    // What a callees tree folds is a target of the macro only when nothing else is:
    // serverAssert expands to _serverAssert, not to __builtin_expect.
    const std::vector<char> folded = MacroInsides(graph).folded_calls();
    MacroUses uses = macro_uses(graph, arg, includes(), folded);
    if (uses.found()) selected.macro = std::move(uses);
    return selected.macro.has_value();
  };
  // A name that is a function and a macro answers as the one more functions use (Linux's
  // printk is a macro of 7,947 users and a selftest's function of 264 callers), the other
  // mentioned.
  selected.functions = definitions_named(graph, arg);
  if (!selected.functions.empty()) {
    if (graph.call_via.empty() || !macro() || !selected.macro->leads()) return selected;
    selected.macro_only = true;
    selected.functions = selected.macro->targets;
    return selected;
  }
  if (!graph.call_via.empty() && macro()) {
    selected.macro_only = true;
    selected.functions = selected.macro->targets;
    return selected;
  }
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
      if (selected.macro) options.macro = &*selected.macro;
      if (selected.macro_only && !o_.callers.empty()) {
        write_macro_callers_tree(graph, *selected.macro, options, out);
      } else if (selected.undefined != kNoId) {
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
      const Reach reach = cut_reach(graph, selected);
      JsonCut cut;
      cut.reach = &reach;
      cut.callers = !o_.callers.empty();
      cut.start = o_.callers.empty() ? o_.function : o_.callers;
      cut.functions = selected.functions;
      cut.undefined = selected.undefined;
      cut.depth = o_.depth;
      if (selected.macro) cut.macro = &*selected.macro;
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
      // A macro's callers are its users, not every caller of what it expands to.
      if (selected.macro_only && !o_.callers.empty()) options.users = selected.macro->users;
      write_dot(graph, starts, options, out);
      break;
    }
    case GraphFormat::kSites: {
      // What a callees tree folds into macros is left out as there; callers are all kept.
      const bool fold = o_.callers.empty() && !o_.macro_insides;
      write_sites(graph, cut_reach(graph, selected), out,
                  fold ? MacroInsides(graph).folded_calls() : std::vector<char>());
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

  std::optional<WorkspaceSettings> built = settings_with_build();
  if (!built) return GraphExit::kUsage;
  const WorkspaceSettings& settings = *built;
  TakenFiles taken;
  // The files read before each unit are inputs too, when the inputs do not hold them.
  std::vector<std::string> first = settings.read.includes;
  for (const UnitSettings& unit : settings.read.units) {
    first.insert(first.end(), unit.includes.begin(), unit.includes.end());
  }
  const std::vector<InputPath> paths = collect_paths(taken, first);
  if (const std::optional<std::string> input = input_named_by_output(paths)) {
    message(
        {"input file '", shown(*input), "' is the same as output file '", shown(o_.output), "'"});
    return GraphExit::kUsage;
  }
  GraphBuilder builder;
  NameFilter ignore = ignored_names();
  NameFilter* const ignore_used = ignore.empty() ? nullptr : &ignore;
  if (o_.defined_only) builder.drop_undefined_calls();
  const ReadReport report{.err = s_.err,
                          .progress = o_.progress,
                          .err_is_terminal = s_.err_is_terminal,
                          .clock = s_.clock,
                          .on_file = {}};
  const auto add = [&](TakenFile&& file) {
    if (!file.skipped.empty()) {
      builder.add_skipped(std::move(file.path), std::move(file.skipped));
    } else {
      add_scanned(builder, std::move(file.path), file.facts, ignore_used);
    }
  };
  WorkspaceReader reader(settings.read, jobs_, report);
  std::optional<KeptReading> kept;
  if (o_.index.empty()) {
    // Each file is added as it comes, in input order, so that only the graph is held.
    reader.load(paths, taken, add);
    if (reader.lost()) lose();
  } else {
    // A graph bound with names left out is not kept: the names are not the index's to know.
    const std::uint64_t key = ignore_used != nullptr ? 0 : graph_key(settings, o_.defined_only);
    kept = read_with_index(o_.index, paths, taken, settings.read, jobs_, report, key);
    for (const TakenFile& file : kept->files) {
      if (!file.skipped.empty()) {
        builder.add_skipped(file.path, file.skipped);
      } else {
        add_scanned(builder, file.path, file.facts, ignore_used);
      }
    }
    if (kept->lost) lose();
    if (!kept->graph) {
      const IncludeGraph* includes = kept->includes ? &*kept->includes : nullptr;
      kept->graph = builder.finish(binding_rules(settings, includes));
      keep_index(o_.index, *kept, settings.read, key, *kept->graph, s_.err);
    }
  }
  const CallGraph graph =
      kept ? std::move(*kept->graph) : builder.finish(binding_rules(settings, reader.includes()));
  // The facts are not needed past the graph; which file includes which may be.
  if (kept) kept->files = {};
  warn_duplicates(graph);
  const auto includes = [&]() -> const IncludeGraph* {
    return kept ? includes_of(*kept, settings.read) : reader.includes();
  };

  Selected selected;
  const std::string& start = o_.callers.empty() ? o_.function : o_.callers;
  if (!start.empty()) {
    std::optional<Selected> found = select(graph, start, !o_.callers.empty(), includes);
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
      if (args.size() == 1) {
        return static_cast<GraphExit>(lsp::serve_language_server(
            [](const std::string& root, std::span<const std::string> client_args,
               std::string& error) -> std::optional<WorkspaceSettings> {
              std::optional<std::vector<std::string>> all = read_workspace_file(root, error);
              if (!all) return std::nullopt;
              all->insert(all->end(), client_args.begin(), client_args.end());
              return settings_from_arguments(*all, error, root);
            }));
      }
      report(streams.err, {kGraphProgram, ": --lsp takes no other arguments\nTry '", kGraphProgram,
                           " --help' for more information.\n"});
      return GraphExit::kUsage;
    }
    // The workspace file of the current directory comes first: the command line's own
    // options come after it, and so win where an option is given once.
    std::string error;
    const std::optional<std::vector<std::string>> file_args = read_workspace_file("", error);
    if (!file_args) {
      report(streams.err, {kGraphProgram, ": ", shown(error), "\n"});
      return GraphExit::kUsage;
    }
    std::vector<std::string> all(file_args->begin(), file_args->end());
    all.insert(all.end(), args.begin(), args.end());
    ParsedCommand parsed = parse_graph_command(all);
    // A tree with a workspace file keeps its index in the user's cache by default, one for
    // each directory and set of inputs.
    if (parsed.options.index.empty() && examine_path(kWorkspaceFileName)) {
      std::string key;
      if (Result<std::string> here = current_directory()) key = std::move(*here);
      for (const std::string& input : parsed.options.inputs) key += '\0' + input;
      for (const FileList& list : parsed.options.files_from) {
        key += '\0';
        key += '@';
        key += list.path;
      }
      parsed.options.index = default_index_path(key);
    }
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
