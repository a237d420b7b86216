#include "corvane_graph/cli/run.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "corvane_graph/cli/usage.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/writers/dot_writer.h"
#include "corvane_graph/writers/html_page.h"
#include "corvane_graph/writers/json_writer.h"
#include "corvane_graph/writers/overview_writer.h"
#include "corvane_graph/writers/tree_writer.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/output_file.h"
#include "platform/text_decoder.h"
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

// Splits `list` into its non-empty lines.
std::vector<std::string> split_lines(std::string_view list) {
  std::vector<std::string> lines;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    const std::string_view line = list.substr(0, end);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return lines;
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
  std::string error;  // the strerror text; empty when the file was read and scanned
};

// The most bytes of input files read ahead of the graph at once; a larger file is read
// alone, when all before it have been added.
constexpr std::size_t kReadAheadBytes = std::size_t{64} << 20;

// Returns the size of the file at `path` as it stands, or 0 when it has none (it is
// missing, or no regular file): what its read will take at most, barring growth.
std::size_t size_before_reading(const std::string& path) {
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, unknown);
  if (unknown || size > SIZE_MAX) return 0;
  return static_cast<std::size_t>(size);
}

// The definitions (or the undefined name) that a -f or --callers argument names.
struct Selected {
  std::vector<FunctionId> functions;
  UndefinedId undefined = kNoId;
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

  void add_inputs(const std::vector<std::string>& inputs, std::vector<std::string>& paths);
  [[nodiscard]] std::vector<std::string> collect_paths();
  [[nodiscard]] std::optional<std::string> input_named_by_output(
      const std::vector<std::string>& paths) const;
  void read_files(const std::vector<std::string>& paths, GraphBuilder& builder);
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
};

// Each input is tested, and a directory walked, on the workers (a list of thousands of files
// is as many system calls); the paths and the messages are taken in input order.
void GraphRun::add_inputs(const std::vector<std::string>& inputs, std::vector<std::string>& paths) {
  const pipeline::Window window{.threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_};
  pipeline::run_in_order(
      inputs.size(), window,
      [&](std::size_t index, pipeline::JobContext&) -> std::optional<DirectoryListing> {
        if (!is_directory(inputs[index])) return std::nullopt;
        return list_sources(inputs[index]);
      },
      [&](std::size_t index, std::optional<DirectoryListing>&& listing) {
        if (!listing) {
          paths.push_back(inputs[index]);
          return;
        }
        for (const std::string& error : listing->errors) {
          message({shown(error)});
          lose();
        }
        for (std::string& file : listing->files) paths.push_back(std::move(file));
      });
}

std::vector<std::string> GraphRun::collect_paths() {
  std::vector<std::string> paths;
  add_inputs(o_.inputs, paths);
  for (const std::string& list : o_.files_from) {
    // A list is a text of the system: on Windows its lines end in CR LF.
    const FileContents contents =
        list == "-" ? read_standard_input(ReadAs::kText) : read_whole_file(list, ReadAs::kText);
    if (!contents.ok()) {
      message({shown(list), ": ", contents.error});
      lose();
      continue;
    }
    add_inputs(split_lines(contents.bytes()), paths);
  }
  return paths;
}

// Returns the first input, among the files read and the lists of their names, that is the
// file -o names (the same file on the same device, by whatever path); nullopt when none is.
std::optional<std::string> GraphRun::input_named_by_output(
    const std::vector<std::string>& paths) const {
  if (o_.output.empty()) return std::nullopt;
  const Result<FileIdentity> output = identity_of_path(o_.output);
  if (!output) return std::nullopt;  // a file yet to be made is no input
  const auto is_output = [&](const std::string& path) {
    const Result<FileIdentity> input = identity_of_path(path);
    return input && *input == *output;
  };
  for (const std::string& list : o_.files_from) {
    if (list != "-" && is_output(list)) return list;
  }
  for (const std::string& path : paths) {
    if (is_output(path)) return path;
  }
  return std::nullopt;
}

void GraphRun::read_files(const std::vector<std::string>& paths, GraphBuilder& builder) {
  const std::string total = std::to_string(paths.size());
  const bool progress = o_.progress;
  const bool terminal = s_.err_is_terminal;
  const bool c_switch = o_.c_switch;
  // Each file is read and scanned on a worker; its progress line and message go out
  // through the pipeline, so that they come in input order as in a one-at-a-time run.
  const auto load = [&](std::size_t index, pipeline::JobContext& job) {
    const std::string& path = paths[index];
    ByteSink& err = job.progress();
    if (progress) {
      if (terminal) {
        report(err, {"\r", kGraphProgram, ": [", std::to_string(index + 1), "/", total, "] ",
                     shown(path), "\x1b[K"});
      } else {
        report(err, {kGraphProgram, ": reading ", shown(path), "\n"});
      }
    }
    LoadedFile loaded;
    // The file's bytes are counted against the window before they are read; false only
    // when the run is stopping, and then the result is not used.
    if (!job.reserve(size_before_reading(path))) return loaded;
    FileContents contents = read_whole_file(path);
    // Positions within a file are 32-bit numbers in the graph.
    if (contents.ok() && contents.size > UINT32_MAX) contents.error = error_text(EFBIG);
    if (!contents.ok()) {
      if (progress && terminal) report(err, {"\r\x1b[K"});
      report(err, {message_line({shown(path), ": ", contents.error})});
      loaded.error = std::move(contents.error);
      return loaded;
    }
    loaded.scanned = scan_file(contents.bytes(), c_switch);
    return loaded;
  };
  const auto add = [&](std::size_t index, LoadedFile&& loaded) {
    if (!loaded.error.empty()) {
      builder.add_skipped(paths[index], std::move(loaded.error));
      lose();
      return;
    }
    add_scanned(builder, paths[index], loaded.scanned);
  };
  // One job runs here, one file after another; more run on that many workers.
  const pipeline::Window window{
      .threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_, .bytes = kReadAheadBytes};
  pipeline::run_in_order(paths.size(), window, load, add, s_.err);
  if (progress && terminal && !paths.empty()) report(s_.err, {"\r\x1b[K"});
}

void GraphRun::warn_duplicates(const CallGraph& graph) {
  if (graph.duplicates.empty()) return;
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
    const std::string_view file = std::string_view(arg).substr(0, colon);
    for (const FunctionId f : definitions_named(graph, std::string_view(arg).substr(colon + 1))) {
      if (graph.files[graph.functions[f].file].path == file) selected.functions.push_back(f);
    }
    if (!selected.functions.empty()) return selected;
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
  switch (format) {
    case GraphFormat::kTree: {
      TreeOptions options;
      options.glyphs = o_.j_switch ? &kShiftJisGlyphs : &kAsciiGlyphs;
      options.depth = o_.depth;
      options.callers = !o_.callers.empty();
      options.max_children = o_.max_children;
      if (selected.undefined != kNoId) {
        write_undefined_callers_tree(graph, selected.undefined, options, out);
      } else if (!o_.function.empty() || !o_.callers.empty()) {
        write_tree(graph, selected.functions, options, out);
      } else {
        write_tree(graph, graph.roots, options, out);
      }
      break;
    }
    case GraphFormat::kJson:
      write_json(graph, json_options(decoder), out);
      break;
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
    case GraphFormat::kHtml: {
      // The page is one more writer over the JSON text, which it embeds.
      StringSink json;
      write_json(graph, json_options(decoder), json);
      // A failed write leaves `out` failed, and the caller reports it when it flushes or
      // closes `out`; the JSON text itself is always valid.
      [[maybe_unused]] const bool written = write_html_page(json.str(), out);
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
  if (o_.group && format != GraphFormat::kDot) {
    message({"--group draws Graphviz DOT only"});
    return GraphExit::kUsage;
  }
  std::optional<TextDecoder> decoder;
  if (o_.encoding == "shift_jis") {
    decoder = TextDecoder::open("SHIFT_JIS");
    if (!decoder) {
      message({"this system cannot decode shift_jis"});
      return GraphExit::kUsage;
    }
  }

  const std::vector<std::string> paths = collect_paths();
  if (const std::optional<std::string> input = input_named_by_output(paths)) {
    message(
        {"input file '", shown(*input), "' is the same as output file '", shown(o_.output), "'"});
    return GraphExit::kUsage;
  }
  GraphBuilder builder;
  read_files(paths, builder);
  const CallGraph graph = builder.finish();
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
