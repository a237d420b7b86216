#include "corvane_graph/cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "corvane_graph/reader/c_words.h"
#include "corvane_graph/writers/link_template.h"
#include "pipeline/thread_count.h"

namespace corvane {
namespace {

using reader::is_identifier;

enum class Opt {
  kBuildDir,
  kCallers,
  kClusters,
  kCompileCommands,
  kDefine,
  kDefinedOnly,
  kDefiner,
  kDepth,
  kEmbedSources,
  kEncoding,
  kExclude,
  kExpandMacros,
  kFilesFrom,
  kFiles0From,
  kFormat,
  kFunction,
  kGroup,
  kHelp,
  kIgnore,
  kIgnoreFrom,
  kInclude,
  kIncludeDir,
  kIndex,
  kKconfig,
  kJis,
  kJobs,
  kLink,
  kLocations,
  kMaxChildren,
  kNoBuildConfig,
  kNoExpand,
  kNoLineComments,
  kOutput,
  kPrefer,
  kProgress,
  kScan,
  kTitle,
  kUndefine,
  kUnused,
  kVersion,
  kWarn,
};

struct OptionEntry {
  std::string_view long_name;
  char short_name;  // 0 when there is none
  bool takes_value;
  Opt id;
};

constexpr std::array<OptionEntry, 43> kOptions{{
    {"build-dir", 'p', true, Opt::kBuildDir},
    {"callers", 0, true, Opt::kCallers},
    {"clusters", 0, false, Opt::kClusters},
    {"compile-commands", 0, true, Opt::kCompileCommands},
    {"define", 'D', true, Opt::kDefine},
    {"defined-only", 0, false, Opt::kDefinedOnly},
    {"definer", 0, true, Opt::kDefiner},
    {"depth", 'd', true, Opt::kDepth},
    {"embed-sources", 0, false, Opt::kEmbedSources},
    {"encoding", 0, true, Opt::kEncoding},
    {"exclude", 0, true, Opt::kExclude},
    {"expand-macros", 0, true, Opt::kExpandMacros},
    {"files-from", 0, true, Opt::kFilesFrom},
    {"files0-from", 0, true, Opt::kFiles0From},
    {"format", 0, true, Opt::kFormat},
    {"function", 'f', true, Opt::kFunction},
    {"group", 0, true, Opt::kGroup},
    {"help", 'h', false, Opt::kHelp},
    {"ignore", 0, true, Opt::kIgnore},
    {"ignore-from", 0, true, Opt::kIgnoreFrom},
    {"include", 0, true, Opt::kInclude},
    {"include-dir", 'I', true, Opt::kIncludeDir},
    {"index", 0, true, Opt::kIndex},
    {"kconfig", 0, true, Opt::kKconfig},
    {"jis", 'j', false, Opt::kJis},
    {"jobs", 0, true, Opt::kJobs},
    {"link", 0, true, Opt::kLink},
    {"locations", 0, false, Opt::kLocations},
    {"max-children", 0, true, Opt::kMaxChildren},
    {"no-build-config", 0, false, Opt::kNoBuildConfig},
    {"no-expand", 0, false, Opt::kNoExpand},
    {"no-line-comments", 'c', false, Opt::kNoLineComments},
    {"output", 'o', true, Opt::kOutput},
    {"prefer", 0, true, Opt::kPrefer},
    {"progress", 0, false, Opt::kProgress},
    {"scan", 0, true, Opt::kScan},
    {"title", 0, true, Opt::kTitle},
    {"undefine", 'U', true, Opt::kUndefine},
    {"unused", 0, false, Opt::kUnused},
    {"version", 'V', false, Opt::kVersion},
    {"warn", 0, true, Opt::kWarn},
}};

std::optional<GraphFormat> parse_format(std::string_view text) {
  if (text == "tree") return GraphFormat::kTree;
  if (text == "json") return GraphFormat::kJson;
  if (text == "jsonl") return GraphFormat::kJsonLines;
  if (text == "dot") return GraphFormat::kDot;
  if (text == "html") return GraphFormat::kHtml;
  if (text == "sites") return GraphFormat::kSites;
  return std::nullopt;
}

// Applies option `entry` with `value` (empty when it takes none). Returns the reason for
// rejecting it, or an empty text. No option takes an empty value: '' names no file, no
// function and no setting, and is most often a variable left unset.
std::string apply(const OptionEntry& entry, const std::string& value, ParsedCommand& parsed) {
  if (entry.takes_value && value.empty()) {
    return "option '--" + std::string(entry.long_name) + "' requires a non-empty argument";
  }
  GraphOptions& o = parsed.options;
  switch (entry.id) {
    case Opt::kBuildDir:
      o.compile_commands = value + (value.ends_with('/') ? "" : "/") + "compile_commands.json";
      break;
    case Opt::kCallers:
      o.callers = value;
      break;
    case Opt::kCompileCommands:
      o.compile_commands = value;
      break;
    case Opt::kClusters:
      o.clusters = true;
      break;
    case Opt::kDefine: {
      // NAME or NAME=VALUE, as a compiler takes it; NAME alone is defined as 1.
      const std::size_t equals = value.find('=');
      std::string name = value.substr(0, equals);
      if (!is_identifier(name)) return "invalid macro name in '-D " + value + "'";
      o.defines.emplace_back(std::move(name),
                             equals == std::string::npos ? "1" : value.substr(equals + 1));
      break;
    }
    case Opt::kDefinedOnly:
      o.defined_only = true;
      break;
    case Opt::kDefiner: {
      // MACRO or MACRO=PREFIX: PREFIX and the first argument make a name, so PREFIX is the
      // start of an identifier (or nothing).
      const std::size_t equals = value.find('=');
      std::string macro = value.substr(0, equals);
      std::string prefix = equals == std::string::npos ? "" : value.substr(equals + 1);
      if (!is_identifier(macro)) return "invalid macro name in '--definer=" + value + "'";
      if (!prefix.empty() && !is_identifier(prefix)) {
        return "invalid prefix in '--definer=" + value + "'";
      }
      o.definers.emplace_back(std::move(macro), std::move(prefix));
      break;
    }
    case Opt::kDepth: {
      std::uint32_t depth = 0;
      const char* end = value.data() + value.size();
      const auto [ptr, ec] = std::from_chars(value.data(), end, depth);
      if (value.empty() || ec != std::errc() || ptr != end || depth == kNoDepth) {
        return "invalid depth '" + value + "'";
      }
      o.depth = depth;
      break;
    }
    case Opt::kEmbedSources:
      o.embed_sources = true;
      break;
    case Opt::kEncoding:
      if (value != "bytes" && value != "shift_jis") {
        return "invalid encoding '" + value + "' (bytes or shift_jis)";
      }
      o.encoding = value;
      break;
    case Opt::kExclude:
      o.exclude.push_back(value);
      break;
    case Opt::kExpandMacros:
      if (value == "all") {
        o.macro_insides = true;
      } else if (value == "calls") {
        o.macro_insides = false;
      } else {
        return "invalid --expand-macros value '" + value + "' (calls or all)";
      }
      break;
    case Opt::kFilesFrom:
      o.files_from.push_back({.path = value});
      break;
    case Opt::kFiles0From:
      o.files_from.push_back({.path = value, .nul_separated = true});
      break;
    case Opt::kFormat:
      o.format = parse_format(value);
      if (!o.format)
        return "invalid format '" + value + "' (tree, json, jsonl, dot, html or sites)";
      break;
    case Opt::kFunction:
      o.function = value;
      break;
    case Opt::kGroup:
      o.group = parse_grouping(value);
      if (!o.group) return "invalid group '" + value + "' (file, dir or dir:N)";
      break;
    case Opt::kHelp:
      if (parsed.action == CommandAction::kRun) parsed.action = CommandAction::kHelp;
      break;
    case Opt::kIgnore:
      o.ignore.push_back(value);
      break;
    case Opt::kIgnoreFrom:
      o.ignore_from.push_back(value);
      break;
    case Opt::kIndex:
      if (value.empty()) return "--index needs a file name";
      o.index = value;
      break;
    case Opt::kInclude:
      o.includes.push_back(value);
      break;
    case Opt::kKconfig:
      o.kconfig = value;
      break;
    case Opt::kNoBuildConfig:
      o.build_config = false;
      break;
    case Opt::kIncludeDir:
      o.include_dirs.push_back(value);
      break;
    case Opt::kJis:
      o.j_switch = true;
      break;
    case Opt::kJobs: {
      // A count from 1 up in decimal digits; beyond the most threads a run takes, that many.
      const bool count = value.find_first_not_of("0123456789") == std::string::npos &&
                         value.find_first_not_of('0') != std::string::npos;
      if (!count) return "invalid --jobs value '" + value + "'";
      o.jobs = pipeline::thread_count(value, 1);
      break;
    }
    case Opt::kLink:
      if (std::string reason = link_template_error(value); !reason.empty()) {
        return "invalid --link '" + value + "': " + reason;
      }
      o.link = value;
      break;
    case Opt::kLocations:
      o.locations = true;
      break;
    case Opt::kMaxChildren: {
      std::uint32_t n = 0;
      const char* end = value.data() + value.size();
      const auto [ptr, ec] = std::from_chars(value.data(), end, n);
      if (ec != std::errc() || ptr != end || n == 0 || n == kNoDepth) {
        return "invalid --max-children value '" + value + "'";
      }
      o.max_children = n;
      break;
    }
    case Opt::kNoExpand:
      o.expand = false;
      break;
    case Opt::kNoLineComments:
      o.c_switch = true;
      break;
    case Opt::kOutput:
      o.output = value;
      break;
    case Opt::kPrefer:
      o.prefer.push_back(value);
      break;
    case Opt::kProgress:
      o.progress = true;
      break;
    case Opt::kScan:
      if (value == "c") {
        o.scan = ScanMode::kC;
      } else if (value == "classic") {
        o.scan = ScanMode::kClassic;
      } else {
        return "invalid scan '" + value + "' (c or classic)";
      }
      break;
    case Opt::kUndefine:
      if (!is_identifier(value)) return "invalid macro name in '-U " + value + "'";
      o.undefines.push_back(value);
      break;
    case Opt::kUnused:
      o.unused = true;
      break;
    case Opt::kTitle:
      o.title = value;
      break;
    case Opt::kVersion:
      if (parsed.action == CommandAction::kRun) parsed.action = CommandAction::kVersion;
      break;
    case Opt::kWarn:
      // The last one given wins, as with every option that takes one value.
      if (value == "duplicates") {
        o.duplicates = DuplicateWarning::kList;
      } else if (value == "summary") {
        o.duplicates = DuplicateWarning::kSummary;
      } else if (value == "none") {
        o.duplicates = DuplicateWarning::kNone;
      } else {
        return "invalid --warn value '" + value + "' (summary, duplicates or none)";
      }
      break;
  }
  return {};
}

// Returns the option that `name` names in full or as the start of exactly one long name;
// sets `error` when it names none or several.
const OptionEntry* find_long(std::string_view name, std::string& error) {
  std::vector<const OptionEntry*> matches;
  for (const OptionEntry& entry : kOptions) {
    if (entry.long_name == name) return &entry;
    if (entry.long_name.starts_with(name)) matches.push_back(&entry);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    error = "unrecognized option '--" + std::string(name) + "'";
  } else {
    error = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const OptionEntry* entry : matches) error += " '--" + std::string(entry->long_name) + "'";
  }
  return nullptr;
}

const OptionEntry* find_long_exact(std::string_view name) {
  const auto* it = std::find_if(kOptions.begin(), kOptions.end(),
                                [name](const OptionEntry& e) { return e.long_name == name; });
  return it == kOptions.end() ? nullptr : &*it;
}

const OptionEntry* find_short(char c) {
  const auto* it = std::find_if(kOptions.begin(), kOptions.end(),
                                [c](const OptionEntry& s) { return s.short_name == c && c != 0; });
  return it == kOptions.end() ? nullptr : &*it;
}

}  // namespace

ParsedCommand parse_graph_command(std::span<const std::string> args) {
  ParsedCommand parsed;
  const auto reject = [&](std::string reason) {
    parsed.action = CommandAction::kReject;
    parsed.error = std::move(reason);
    return parsed;
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // -include FILE, as a compiler spells it, and -includeFILE.
    if (arg.starts_with("-include")) {
      const OptionEntry& entry = *find_long_exact("include");
      std::string value = arg.substr(8);
      if (value.empty()) {
        if (i + 1 == args.size()) return reject("option '-include' requires an argument");
        value = args[++i];
      }
      if (std::string reason = apply(entry, value, parsed); !reason.empty()) return reject(reason);
      continue;
    }
    if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      const std::string_view name =
          std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      std::string error;
      const OptionEntry* entry = find_long(name, error);
      if (entry == nullptr) return reject(error);
      std::string value;
      if (eq != std::string::npos) {
        if (!entry->takes_value) {
          return reject("option '--" + std::string(entry->long_name) +
                        "' doesn't allow an argument");
        }
        value = arg.substr(eq + 1);
      } else if (entry->takes_value) {
        if (i + 1 == args.size()) {
          return reject("option '--" + std::string(entry->long_name) + "' requires an argument");
        }
        value = args[++i];
      }
      if (std::string reason = apply(*entry, value, parsed); !reason.empty()) return reject(reason);
      continue;
    }
    // One or more short options; one that takes a value takes the rest of the argument or
    // the next argument.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionEntry* entry = find_short(arg[k]);
      if (entry == nullptr) return reject(std::string("invalid option -- '") + arg[k] + "'");
      std::string value;
      if (entry->takes_value) {
        if (k + 1 < arg.size()) {
          value = arg.substr(k + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return reject(std::string("option requires an argument -- '") + arg[k] + "'");
        }
        k = arg.size();
      }
      if (std::string reason = apply(*entry, value, parsed); !reason.empty()) return reject(reason);
    }
  }
  if (parsed.action != CommandAction::kRun) return parsed;
  const GraphOptions& o = parsed.options;
  if (!o.function.empty() && !o.callers.empty()) {
    return reject("--function and --callers exclude each other");
  }
  if (o.group && (!o.function.empty() || !o.callers.empty() || o.depth != kNoDepth)) {
    return reject("--group draws the whole graph: it excludes --function, --callers and --depth");
  }
  if (o.unused &&
      (o.format || o.group || !o.function.empty() || !o.callers.empty() || o.depth != kNoDepth)) {
    return reject(
        "--unused lists the functions nothing uses: it excludes --format, --group, "
        "--function, --callers and --depth");
  }
  if (o.inputs.empty() && o.files_from.empty()) return reject("no input files");
  return parsed;
}

WorkspaceSettings workspace_settings(const GraphOptions& options) {
  WorkspaceSettings settings;
  settings.read.scan = options.scan;
  settings.read.c_switch = options.c_switch;
  settings.read.expand = options.expand;
  settings.read.defines = options.defines;
  settings.read.undefines = options.undefines;
  settings.read.definers = options.definers;
  settings.read.include_dirs = options.include_dirs;
  settings.read.includes = options.includes;
  settings.exclude = options.exclude;
  settings.prefer = options.prefer;
  return settings;
}

std::optional<GraphFormat> format_from_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = base.substr(dot + 1);
  if (ext == "json") return GraphFormat::kJson;
  if (ext == "jsonl") return GraphFormat::kJsonLines;
  if (ext == "dot" || ext == "gv") return GraphFormat::kDot;
  if (ext == "html" || ext == "htm") return GraphFormat::kHtml;
  if (ext == "txt" || ext == "tree") return GraphFormat::kTree;
  return std::nullopt;
}

}  // namespace corvane
