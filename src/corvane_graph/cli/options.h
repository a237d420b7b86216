// The command line of corvane-graph: GNU-style long options with the usual short forms,
// options and operands in any order, "--" ending the options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/settings.h"
#include "corvane_graph/writers/overview_writer.h"

namespace corvane {

enum class GraphFormat { kTree, kJson, kJsonLines, kDot, kHtml, kSites };

// The exit status of corvane-graph.
enum class GraphExit : int {
  kOk = 0,
  kIncomplete = 1,  // some input skipped or some output lost
  kUsage = 2,       // the command line was rejected
};

inline constexpr std::uint32_t kNoDepth = UINT32_MAX;

// What a run says about names defined more than once (--warn).
enum class DuplicateWarning {
  kNone,     // nothing
  kSummary,  // one line: how many, and how to see them
  kList,     // every name with the place of each definition
};

struct GraphOptions {
  std::vector<std::string> inputs;   // files and directories, in order
  std::vector<FileList> files_from;  // --files-from and --files0-from lists, in order
  bool c_switch = false;             // -c: "//" starts no comment
  bool j_switch = false;             // -j: Shift_JIS tree glyphs
  bool clusters = false;
  bool progress = false;
  bool locations = false;                // --locations: the file and line of every defined node
  std::vector<std::string> ignore;       // --ignore: called names or patterns left out
  std::vector<std::string> ignore_from;  // --ignore-from: files of them, one a line
  bool defined_only = false;             // --defined-only: calls of undefined names left out
  bool unused = false;                   // --unused: the functions nothing uses, listed
  DuplicateWarning duplicates = DuplicateWarning::kSummary;  // --warn
  std::optional<GraphFormat> format;                         // --format; else from -o's extension
  std::string output;                                        // -o; empty for standard output
  std::string function;                                      // -f NAME or FILE:NAME
  std::string callers;                                       // --callers NAME or FILE:NAME
  std::uint32_t depth = kNoDepth;
  std::uint32_t max_children = kNoDepth;  // --max-children; kNoDepth: no limit
  std::string encoding = "bytes";         // "bytes" or "shift_jis"
  // --jobs: files read and scanned at once; by default CORVANE_THREADS, else the cores.
  std::optional<std::size_t> jobs;
  std::string title;              // --title: the page's title
  std::string link;               // --link: the page's template of links to a file and line
  bool embed_sources = false;     // --embed-sources: the page holds the sources
  std::optional<Grouping> group;  // --group: the overview of the whole graph (dot, html)
  ScanMode scan = ScanMode::kC;   // --scan
  bool expand = true;             // false with --no-expand: the calls as written
  bool macro_insides = false;     // --expand-macros=all: trees show the macros' insides too
  std::vector<std::pair<std::string, std::string>> defines;   // -D NAME[=VALUE], in order
  std::vector<std::string> undefines;                         // -U NAME
  std::vector<std::pair<std::string, std::string>> definers;  // --definer MACRO[=PREFIX]
  std::vector<std::string> include_dirs;                      // -I DIR
  std::vector<std::string> includes;                          // -include FILE, in order
  std::string compile_commands;      // --compile-commands=FILE, or -p DIR's compile_commands.json
  std::string kconfig;               // --kconfig=FILE: a .config or an autoconf.h
  bool build_config = true;          // false with --no-build-config: none looked for
  std::vector<std::string> exclude;  // --exclude: paths whose definitions no call binds to
  std::vector<std::string> prefer;   // --prefer: paths whose definitions calls bind to first
  std::string index;                 // --index: the file that keeps the inputs' facts between runs
};

enum class CommandAction { kRun, kHelp, kVersion, kReject };

struct ParsedCommand {
  CommandAction action = CommandAction::kRun;
  GraphOptions options;
  std::string error;  // why the command line was rejected, without the program name
};

// Returns what the arguments (without the program name) ask for: a run with its options,
// the help or version text, or a rejection with its reason.
[[nodiscard]] ParsedCommand parse_graph_command(std::span<const std::string> args);

// Returns what the options of `options` give for reading and binding a workspace.
[[nodiscard]] WorkspaceSettings workspace_settings(const GraphOptions& options);

// Returns the format of an output file named `path` by its extension, or nullopt when the
// extension names none.
[[nodiscard]] std::optional<GraphFormat> format_from_path(std::string_view path);

}  // namespace corvane
