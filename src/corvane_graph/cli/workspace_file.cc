#include "corvane_graph/cli/workspace_file.h"

#include <algorithm>
#include <array>

#include "corvane_graph/cli/options.h"
#include "corvane_graph/workspace/build_config.h"
#include "platform/input_files.h"

namespace corvane {
namespace {

// The long options of reading and binding, with whether each takes a value, and their
// short forms.
struct ReadingOption {
  std::string_view long_name;
  char short_name;
  bool takes_value;
};
constexpr std::array<ReadingOption, 14> kReadingOptions{{
    {"define", 'D', true},
    {"undefine", 'U', true},
    {"include-dir", 'I', true},
    {"no-line-comments", 'c', false},
    {"no-expand", 0, false},
    {"scan", 0, true},
    {"definer", 0, true},
    {"exclude", 0, true},
    {"prefer", 0, true},
    {"include", 0, true},
    {"compile-commands", 0, true},
    {"build-dir", 'p', true},
    {"kconfig", 0, true},
    {"no-build-config", 0, false},
}};

}  // namespace

std::vector<std::string> workspace_file_arguments(std::string_view text) {
  std::vector<std::string> args;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) {
      args.emplace_back(line);
      continue;
    }
    args.emplace_back(line.substr(0, blank));
    args.emplace_back(line.substr(line.find_first_not_of(" \t", blank)));
  }
  return args;
}

std::optional<std::string> refuse_non_reading_options(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const ReadingOption* option = nullptr;
    bool value_attached = false;
    if (arg.starts_with("--") && arg.size() > 2) {
      const std::string_view name = std::string_view(arg).substr(2, arg.find('=') - 2);
      value_attached = arg.find('=') != std::string::npos;
      for (const ReadingOption& o : kReadingOptions) {
        if (o.long_name == name) option = &o;
      }
    } else if (arg.starts_with("-include")) {
      // A compiler's spelling of --include, with one dash.
      for (const ReadingOption& o : kReadingOptions) {
        if (o.long_name == "include") option = &o;
      }
      value_attached = arg.size() > 8;
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      value_attached = arg.size() > 2;
      for (const ReadingOption& o : kReadingOptions) {
        if (o.short_name == arg[1]) option = &o;
      }
      if (option != nullptr && !option->takes_value && value_attached) option = nullptr;
    }
    if (option == nullptr) return "'" + arg + "' is not an option of reading or binding";
    if (option->takes_value && !value_attached) ++i;
  }
  return std::nullopt;
}

std::optional<WorkspaceSettings> settings_from_arguments(std::span<const std::string> args,
                                                         std::string& error,
                                                         const std::string& root) {
  if (std::optional<std::string> refused = refuse_non_reading_options(args)) {
    error = std::move(*refused);
    return std::nullopt;
  }
  // The options are parsed as a command line's, with an input to read, which they lack.
  std::vector<std::string> command(args.begin(), args.end());
  command.emplace_back("--");
  command.emplace_back(".");
  const ParsedCommand parsed = parse_graph_command(command);
  if (parsed.action != CommandAction::kRun) {
    error = parsed.error;
    return std::nullopt;
  }
  WorkspaceSettings settings = workspace_settings(parsed.options);
  if (root.empty() || settings.read.scan != ScanMode::kC) return settings;
  BuildConfigSearch search;
  search.root = root;
  // Relative names are the tree's; the database's absolute paths stay as they are, as the
  // inputs' do.
  const auto in_tree = [&](const std::string& path) {
    return path.empty() || path.starts_with('/') ? path : root + "/" + path;
  };
  search.compile_commands = in_tree(parsed.options.compile_commands);
  search.kconfig = in_tree(parsed.options.kconfig);
  search.look = parsed.options.build_config;
  std::vector<std::string> warnings;  // a file found by looking that is malformed is left out
  if (const Result<void> added = add_build_config(search, settings, warnings); !added) {
    error = added.error().text;
    return std::nullopt;
  }
  for (std::string& include : settings.read.includes) include = in_tree(include);
  return settings;
}

std::optional<std::vector<std::string>> read_workspace_file(const std::string& dir,
                                                            std::string& error) {
  const std::string path =
      dir.empty() ? std::string(kWorkspaceFileName) : dir + "/" + kWorkspaceFileName;
  if (!examine_path(path)) return std::vector<std::string>();
  ReadRules rules;
  rules.as = ReadAs::kText;
  const Result<WholeFile> file = read_whole_file(path, rules);
  if (!file) {
    error = path + ": " + file.error().text;
    return std::nullopt;
  }
  std::vector<std::string> args = workspace_file_arguments(file->contents.bytes());
  if (std::optional<std::string> refused = refuse_non_reading_options(args)) {
    error = path + ": " + *refused;
    return std::nullopt;
  }
  return args;
}

}  // namespace corvane
