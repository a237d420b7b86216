// The command line of corvane-graph: GNU-style long options with the usual short forms,
// options and operands in any order, "--" ending the options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/writers/overview_writer.h"

namespace corvane {

enum class GraphFormat { kTree, kJson, kDot, kHtml };

// The exit status of corvane-graph.
enum class GraphExit : int {
  kOk = 0,
  kIncomplete = 1,  // some input skipped or some output lost
  kUsage = 2,       // the command line was rejected
};

inline constexpr std::uint32_t kNoDepth = UINT32_MAX;

struct GraphOptions {
  std::vector<std::string> inputs;      // files and directories, in order
  std::vector<std::string> files_from;  // --files-from lists ("-" for standard input)
  bool c_switch = false;                // -c: "//" starts no comment
  bool j_switch = false;                // -j: Shift_JIS tree glyphs
  bool clusters = false;
  bool progress = false;
  std::optional<GraphFormat> format;  // --format; else from -o's extension
  std::string output;                 // -o; empty for standard output
  std::string function;               // -f NAME or FILE:NAME
  std::string callers;                // --callers NAME or FILE:NAME
  std::uint32_t depth = kNoDepth;
  std::uint32_t max_children = kNoDepth;  // --max-children; kNoDepth: no limit
  std::string encoding = "bytes";         // "bytes" or "shift_jis"
  // --jobs: files read and scanned at once; by default CORVANE_THREADS, else the cores.
  std::optional<std::size_t> jobs;
  std::optional<Grouping> group;  // --group: the overview of the whole graph (dot)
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

// Returns the format of an output file named `path` by its extension, or nullopt when the
// extension names none.
[[nodiscard]] std::optional<GraphFormat> format_from_path(std::string_view path);

}  // namespace corvane
