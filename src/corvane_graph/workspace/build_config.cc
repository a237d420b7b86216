/*
 * Turns a project's compile database and Kconfig configuration into macros, include directories
 * and forced includes for the reader. add_build_config drives it: it finds and reads the files,
 * has the database parsed into one unit per entry, reduces the units to the flags they agree on
 * plus what is left to each, and makes the paths relative. The Kconfig values are parsed
 * separately. Both results meet in merge, the one step that changes the caller's settings, so an
 * error returned earlier leaves those settings as they were.
 */
#include "corvane_graph/workspace/build_config.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <map>
#include <set>

#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/reader/c_words.h"
#include "platform/input_files.h"

namespace corvane {
namespace {

using reader::is_identifier;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A failure of the database's text, with what is wrong.
SystemError malformed(std::string text) {
  return SystemError{0, std::move(text)};
}

// The entry's member `name` as a string, or nullptr.
const rapidjson::Value* string_member(const rapidjson::Value& entry, const char* name) {
  const auto found = entry.FindMember(name);
  if (found == entry.MemberEnd() || !found->value.IsString()) return nullptr;
  return &found->value;
}

// The view points into the document, so it must not outlive it. It carries the length, so a string
// with a zero byte inside stays whole.
std::string_view view(const rapidjson::Value& value) {
  return {value.GetString(), value.GetStringLength()};
}

// Adds the pair NAME=VALUE of one Kconfig symbol to `values`: `y` defines it as 1, `m`
// defines NAME_MODULE as 1, `n` undefines both, anything else is its value as written.
void add_symbol(std::string_view name, std::string_view value, KconfigValues& values) {
  if (value == "y") {
    values.defines.emplace_back(name, "1");
  } else if (value == "m") {
    values.defines.emplace_back(std::string(name) + "_MODULE", "1");
    // A module leaves the plain name undefined: CONFIG_FOO=m gives CONFIG_FOO_MODULE as 1 and puts
    // CONFIG_FOO among the undefines.
    values.undefines.emplace_back(name);
  } else if (value == "n") {
    values.undefines.emplace_back(name);
    values.undefines.push_back(std::string(name) + "_MODULE");
  } else {
    values.defines.emplace_back(name, value);
  }
}

// Calls `line(text)` for each line of `text`, without its line end.
template <typename Line>
void each_line(std::string_view text, const Line& line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    if (one.ends_with('\r')) one.remove_suffix(1);
    line(one);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that a quoted empty argument, '' or "", still becomes a word.
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      if (++i == command.size()) break;  // a backslash at the end stands for nothing
      if (command[i] != '\n') word += command[i];
    } else if (c == '\'') {
      const std::size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      // Inside double quotes a backslash escapes only $ ` " \ and a line end.
      for (++i;; ++i) {
        if (i == command.size()) return std::nullopt;
        const char q = command[i];
        if (q == '"') break;
        // Before any other character the backslash itself is kept: within double quotes `\"` gives
        // a plain quote, while `\n` stays as two characters.
        if (q == '\\' && i + 1 < command.size() &&
            std::string_view("$`\"\\\n").find(command[i + 1]) != std::string_view::npos) {
          if (command[++i] != '\n') word += command[i];
          continue;
        }
        word += q;
      }
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Reads macros, include directories and forced includes and passes over other options. args[0] is
// the compiler, so reading starts at 1, and an empty `args` gives a unit with only its file.
// Macros keep the order of the command line, because agreed_flags lets the last word on a name
// win.
CompileUnit unit_from_arguments(std::span<const std::string> args, std::string_view directory,
                                std::string_view file) {
  CompileUnit unit;
  unit.file = joined_path(directory, file);
  // An option's value: the rest of its word, else the next word.
  const auto value_of = [&](std::size_t& i, std::string_view option) -> std::optional<std::string> {
    // Moves `i` on when the value is the next word, so that the loop does not read it again as an
    // option: `-DX=1` uses one word, `-D X=1` two. An option that ends the line without a value
    // gives nullopt and is dropped.
    const std::string& arg = args[i];
    if (arg.size() > option.size()) return arg.substr(option.size());
    if (i + 1 < args.size()) return args[++i];
    return std::nullopt;
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with("-D")) {
      if (const std::optional<std::string> macro = value_of(i, "-D")) {
        // The first '=' separates: `-DX` gives X as 1, `-DX=` gives it an empty value and
        // `-DX=a=b` gives it `a=b`.
        const std::size_t equals = macro->find('=');
        std::string name = macro->substr(0, equals);
        if (!is_identifier(name)) continue;  // a function-like -D is not taken
        unit.macros.emplace_back(std::move(name), equals == std::string::npos
                                                      ? std::string("1")
                                                      : macro->substr(equals + 1));
      }
    } else if (arg.starts_with("-U")) {
      if (const std::optional<std::string> name = value_of(i, "-U"); name && is_identifier(*name)) {
        unit.macros.emplace_back(*name, std::nullopt);
      }
    } else if (arg.starts_with("-include") || arg.starts_with("-imacros")) {
      if (const std::optional<std::string> path = value_of(i, arg.substr(0, 8))) {
        unit.includes.push_back(joined_path(directory, *path));
      }
    } else if (arg.starts_with("-isystem") || arg.starts_with("-iquote") ||
               arg.starts_with("-idirafter") || arg.starts_with("-I")) {
      const std::string_view option = arg.starts_with("-isystem")     ? "-isystem"
                                      : arg.starts_with("-iquote")    ? "-iquote"
                                      : arg.starts_with("-idirafter") ? "-idirafter"
                                                                      : "-I";
      if (const std::optional<std::string> dir = value_of(i, option)) {
        unit.include_dirs.push_back(joined_path(directory, *dir));
      }
    } else if (arg == "-o" || arg == "-MF" || arg == "-MT" || arg == "-MQ" || arg == "-x") {
      // Stepped over so that a value which looks like an option, such as `-Iout`, is not read as
      // one. The joined form `-ofile` has no second word and does not match here.
      ++i;  // its value is no source
    }
  }
  return unit;
}

// Parses the whole database or fails at the first bad entry, which the message numbers from 1;
// units read before it are not returned. A file listed twice gives two units.
Result<std::vector<CompileUnit>> parse_compile_commands(std::string_view json) {
  rapidjson::Document document;
  // The iterative parser does not recurse, so deeply nested input cannot exhaust the call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    // RapidJSON's texts end with a full stop; the message goes on after them.
    std::string_view reason = rapidjson::GetParseError_En(document.GetParseError());
    if (reason.ends_with('.')) reason.remove_suffix(1);
    return malformed("invalid JSON at byte " + std::to_string(document.GetErrorOffset()) + ": " +
                     std::string(reason));
  }
  if (!document.IsArray()) return malformed("not a JSON array of compile commands");
  std::vector<CompileUnit> units;
  units.reserve(document.Size());
  for (rapidjson::SizeType n = 0; n < document.Size(); ++n) {
    const rapidjson::Value& entry = document[n];
    const std::string where = "entry " + std::to_string(n + 1);
    if (!entry.IsObject()) return malformed(where + " is not an object");
    const rapidjson::Value* directory = string_member(entry, "directory");
    const rapidjson::Value* file = string_member(entry, "file");
    if (directory == nullptr || file == nullptr) {
      return malformed(where + R"( lacks a "directory" or "file" string)");
    }
    std::vector<std::string> args;
    const auto arguments = entry.FindMember("arguments");
    // `arguments` wins when an entry has both forms, and its words are taken as they are; only
    // `command` is split and unquoted. An `arguments` that is not an array is an error even if
    // `command` is there too.
    if (arguments != entry.MemberEnd()) {
      if (!arguments->value.IsArray()) return malformed(where + ": \"arguments\" is not an array");
      for (const rapidjson::Value& word : arguments->value.GetArray()) {
        if (!word.IsString()) return malformed(where + ": \"arguments\" holds a non-string");
        args.emplace_back(view(word));
      }
    } else if (const rapidjson::Value* command = string_member(entry, "command")) {
      std::optional<std::vector<std::string>> words = split_command(view(*command));
      if (!words) return malformed(where + ": \"command\" leaves a quote open");
      args = std::move(*words);
    } else {
      return malformed(where + R"( has neither "arguments" nor "command")");
    }
    units.push_back(unit_from_arguments(args, view(*directory), view(*file)));
  }
  return units;
}

// Separates what the units share from what is their own. With `-DA=1 -DB=2` for one file and
// `-DA=1 -DB=3` for another, A=1 goes to the common defines and each file's settings keep its B.
// Include directories are not compared but pooled, so one that a single unit names still joins the
// common list.
BuildFlags agreed_flags(std::span<const CompileUnit> units) {
  BuildFlags flags;
  if (units.empty()) return flags;
  // Each unit's last word on each macro, then those all units end with the same.
  using Meanings = std::map<std::string, std::optional<std::string>>;
  const auto meanings = [](const CompileUnit& unit) {
    Meanings out;
    // A later option overwrites an earlier one, so `-DX=1 -UX` ends as nullopt, meaning undefined.
    for (const auto& [name, value] : unit.macros) out[name] = value;
    return out;
  };
  Meanings agreed = meanings(units[0]);
  for (std::size_t u = 1; u < units.size() && !agreed.empty(); ++u) {
    const Meanings own = meanings(units[u]);
    std::erase_if(agreed, [&](const auto& item) {
      // A unit that does not mention the macro disagrees even with one that undefines it, as being
      // absent from the map is not the same as holding nullopt.
      const auto found = own.find(item.first);
      return found == own.end() || found->second != item.second;
    });
  }
  for (const auto& [name, value] : agreed) {
    if (value) {
      flags.defines.emplace_back(name, *value);
    } else {
      flags.undefines.push_back(name);
    }
  }
  // The files every unit reads first, in the first unit's order.
  for (const std::string& include : units[0].includes) {
    const bool everywhere = std::all_of(units.begin(), units.end(), [&](const CompileUnit& unit) {
      return std::find(unit.includes.begin(), unit.includes.end(), include) != unit.includes.end();
    });
    if (everywhere &&
        std::find(flags.includes.begin(), flags.includes.end(), include) == flags.includes.end()) {
      flags.includes.push_back(include);
    }
  }
  std::set<std::string_view> own_files;
  for (const CompileUnit& unit : units) {
    // For a file compiled more than once, the first unit's settings are the ones kept. Given
    // `-DMODE=1` and then `-DMODE=2`, MODE is not agreed on and the file keeps MODE=1.
    if (!own_files.insert(unit.file).second) continue;
    UnitSettings own;
    own.path = unit.file;
    for (const auto& macro : unit.macros) {
      if (!agreed.contains(macro.first)) own.macros.push_back(macro);
    }
    for (const std::string& include : unit.includes) {
      if (std::find(flags.includes.begin(), flags.includes.end(), include) == flags.includes.end())
        own.includes.push_back(include);
    }
    flags.units.push_back(std::move(own));  // compiled, with or without options of its own
  }
  // Holds views of the units' strings, not of those in flags.include_dirs, which can move when
  // that vector grows.
  std::set<std::string_view> seen;
  for (const CompileUnit& unit : units) {
    for (const std::string& dir : unit.include_dirs) {
      if (seen.insert(dir).second) flags.include_dirs.push_back(dir);
    }
    flags.compiled.push_back(unit.file);
  }
  // Sorted first because std::unique removes only neighbouring duplicates.
  std::sort(flags.compiled.begin(), flags.compiled.end());
  flags.compiled.erase(std::unique(flags.compiled.begin(), flags.compiled.end()),
                       flags.compiled.end());
  return flags;
}

// Reads lines such as `CONFIG_X=y` and also the comments `# CONFIG_X is not set`, which count as
// `n`. Other comments and lines without '=' are passed over.
KconfigValues parse_dot_config(std::string_view text) {
  KconfigValues values;
  each_line(text, [&](std::string_view line) {
    line = trimmed(line);
    constexpr std::string_view kNotSet = " is not set";
    if (line.starts_with('#')) {
      line = trimmed(line.substr(1));
      if (!line.ends_with(kNotSet)) return;
      const std::string_view name = line.substr(0, line.size() - kNotSet.size());
      // The prefix keeps out prose: `# It is not set` would otherwise undefine a macro named It.
      if (name.starts_with("CONFIG_") && is_identifier(name)) add_symbol(name, "n", values);
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view name = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (!is_identifier(name) || value.empty()) return;
    add_symbol(name, value, values);
  });
  return values;
}

// Takes the `#define` lines of the generated header. Its names already carry _MODULE where that
// applies, so add_symbol is not used, and the undefines stay empty.
KconfigValues parse_autoconf(std::string_view text) {
  KconfigValues values;
  each_line(text, [&](std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with('#')) return;
    line = trimmed(line.substr(1));
    // The length is tested before line[6] is read, and the blank there keeps out words that merely
    // begin with `define`.
    if (!line.starts_with("define") || line.size() < 7 || !is_blank(line[6])) return;
    line = trimmed(line.substr(6));
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string_view name = line.substr(0, end);
    // The name runs to the first blank, so a function-like macro `F(x)` fails this test and is
    // skipped.
    if (!is_identifier(name)) return;
    const std::string_view value = trimmed(line.substr(end));
    values.defines.emplace_back(name, value.empty() ? std::string_view() : value);
  });
  return values;
}

// Makes the directive for an include that no line of the file holds. For `src/a/b.c` and the
// target `include/k.h` the path becomes `../../include/k.h`, one step up for each directory before
// the file name.
IncludeDirective forced_include(std::string_view including, std::string_view target) {
  IncludeDirective directive;
  directive.line = 0;
  if (target.starts_with('/')) {
    directive.path = target;
    return directive;
  }
  // Written relative to the including file's directory, which every input resolves first.
  const std::size_t slash = including.rfind('/');
  std::string up;
  if (slash != std::string_view::npos) {
    const std::string_view dir = including.substr(0, slash);
    bool plain = true;
    std::size_t at = 0;
    // With `<=` an empty part after the last slash is seen too. An empty part, as at the start of
    // an absolute path, or a `..` makes the steps up unusable, and the target is then taken as
    // given.
    while (at <= dir.size()) {
      std::size_t end = dir.find('/', at);
      if (end == std::string_view::npos) end = dir.size();
      const std::string_view part = dir.substr(at, end - at);
      if (part == ".." || part.empty()) plain = false;
      up += "../";
      at = end + 1;
    }
    if (!plain) up.clear();
  }
  directive.path = up + std::string(target);
  return directive;
}

// Gives a path below `base` without that base: `/work/p` and `/work/p/src/a.c` give `src/a.c`.
// Paths that are relative or lie elsewhere come back normalized but not shortened.
std::string relative_to(std::string_view base, std::string_view path) {
  std::string normal = normalize_path(path);
  std::string root = normalize_path(base);
  if (root.empty() || !normal.starts_with('/')) return normal;
  // The slash keeps `/work/p2` from passing as a path below `/work/p`.
  if (!root.ends_with('/')) root += '/';
  if (normal.starts_with(root)) return normal.substr(root.size());
  if (normal + '/' == root) return ".";
  return normal;
}

}  // namespace corvane

namespace corvane {
namespace {

// Returns the text of `path`, or nullopt when it is not there at all.
Result<std::optional<std::string>> read_if_there(const std::string& path, bool must) {
  // A file that is only looked for gives nullopt when it cannot be examined or is a directory. One
  // that must be there skips this check, so its absence surfaces as a read error.
  if (!must) {
    const Result<PathFacts> facts = examine_path(path);
    if (!facts || facts->directory) return std::optional<std::string>();
  }
  ReadRules rules;
  rules.as = ReadAs::kText;
  Result<WholeFile> file = read_whole_file(path, rules);
  if (!file) return SystemError{0, path + ": " + file.error().text};
  return std::optional<std::string>(std::string(file->contents.bytes()));
}

std::string under(const std::string& root, std::string_view name) {
  return root.empty() || root == "." ? std::string(name) : root + "/" + std::string(name);
}

// Adds `flags`, `kconfig` and the Kconfig names' prefixes to `settings`, the settings' own
// macros winning.
void merge(const BuildFlags& flags, const KconfigValues& kconfig, bool kconfig_read,
           WorkspaceSettings& settings) {
  ReadSettings& read = settings.read;
  // The names that the settings decide. An undefine counts too: if the settings undefine DEBUG, a
  // DEBUG=1 from the database is left out.
  std::set<std::string> own;
  for (const auto& [name, value] : read.defines) own.insert(name);
  for (const std::string& name : read.undefines) own.insert(name);
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<std::string> undefines;
  const auto take = [&](const std::vector<std::pair<std::string, std::string>>& more,
                        const std::vector<std::string>& less) {
    for (const auto& d : more) {
      if (!own.contains(d.first)) defines.push_back(d);
    }
    for (const std::string& u : less) {
      if (!own.contains(u)) undefines.push_back(u);
    }
  };
  take(flags.defines, flags.undefines);
  take(kconfig.defines, kconfig.undefines);
  // The order is database, Kconfig, settings. A name that both the database and Kconfig define is
  // not filtered and appears twice, Kconfig's later.
  defines.insert(defines.end(), read.defines.begin(), read.defines.end());
  undefines.insert(undefines.end(), read.undefines.begin(), read.undefines.end());
  read.defines = std::move(defines);
  read.undefines = std::move(undefines);
  // Directories from the database go behind the settings' own, while its forced includes go in
  // front of them.
  read.include_dirs.insert(read.include_dirs.end(), flags.include_dirs.begin(),
                           flags.include_dirs.end());
  read.includes.insert(read.includes.begin(), flags.includes.begin(), flags.includes.end());
  if (kconfig_read) {
    // Kconfig's IS_ENABLED(CONFIG_X) pastes __ARG_PLACEHOLDER_ before the symbol's name.
    read.undefined_prefixes = {"CONFIG_", "__ARG_PLACEHOLDER_CONFIG_"};
  }
  settings.compiled = flags.compiled;
  // A unit's own macros give way to the options' too.
  read.units.clear();
  for (const UnitSettings& unit : flags.units) {
    UnitSettings kept = unit;
    std::erase_if(kept.macros, [&](const auto& macro) { return own.contains(macro.first); });
    read.units.push_back(std::move(kept));
  }
  std::sort(read.units.begin(), read.units.end(),
            [](const UnitSettings& a, const UnitSettings& b) { return a.path < b.path; });
}

}  // namespace

// A file the search names must be readable and well formed, or its error is returned. One found
// only by looking causes a warning instead and is ignored. Warnings may already have been added
// when an error is returned.
Result<void> add_build_config(const BuildConfigSearch& search, WorkspaceSettings& settings,
                              std::vector<std::string>& warnings) {
  BuildFlags flags;
  // The database: the one named, else the first found.
  std::vector<std::string> databases;
  if (!search.compile_commands.empty()) {
    databases.push_back(search.compile_commands);
  } else if (search.look) {
    databases = {under(search.root, "compile_commands.json"),
                 under(search.root, "build/compile_commands.json")};
  }
  const bool named_database = !search.compile_commands.empty();
  for (const std::string& path : databases) {
    Result<std::optional<std::string>> text = read_if_there(path, named_database);
    if (!text) {
      if (named_database) return text.error();
      warnings.push_back(text.error().text + "; ignored");
      break;
    }
    // A missing file leads on to the next candidate, but the first one that exists decides: if it
    // is malformed, the one under `build` is not tried.
    if (!*text) continue;
    Result<std::vector<CompileUnit>> units = parse_compile_commands(**text);
    if (!units) {
      if (named_database) return SystemError{0, path + ": " + units.error().text};
      warnings.push_back(path + ": " + units.error().text + "; ignored");
      break;
    }
    flags = agreed_flags(*units);
    const auto relative = [&](std::vector<std::string>& paths) {
      for (std::string& p : paths) p = relative_to(search.here, p);
    };
    relative(flags.include_dirs);
    relative(flags.includes);
    relative(flags.compiled);
    // Shortened paths can sort differently: with `/a` as the base, `/a/z.c` and `/b/c.c` become
    // `z.c` and `/b/c.c`, which now belong the other way round.
    std::sort(flags.compiled.begin(), flags.compiled.end());
    for (UnitSettings& unit : flags.units) {
      unit.path = relative_to(search.here, unit.path);
      relative(unit.includes);
    }
    break;
  }
  // The Kconfig configuration: the one named, else .config, else the generated header.
  KconfigValues kconfig;
  bool kconfig_read = false;
  std::vector<std::string> configs;
  if (!search.kconfig.empty()) {
    configs.push_back(search.kconfig);
  } else if (search.look) {
    configs = {under(search.root, ".config"), under(search.root, "include/generated/autoconf.h")};
  }
  for (const std::string& path : configs) {
    Result<std::optional<std::string>> text = read_if_there(path, !search.kconfig.empty());
    if (!text) {
      if (!search.kconfig.empty()) return text.error();
      warnings.push_back(text.error().text + "; ignored");
      break;
    }
    if (!*text) continue;
    const bool header = path.ends_with(".h");
    kconfig = header ? parse_autoconf(**text) : parse_dot_config(**text);
    // A file of that name that sets no symbol is some other tool's, when found by looking.
    if (search.kconfig.empty() && kconfig.defines.empty() && kconfig.undefines.empty()) continue;
    // Also set for a named file without symbols, so that merge still fills in the CONFIG_
    // prefixes.
    kconfig_read = true;
    break;
  }
  merge(flags, kconfig, kconfig_read, settings);
  return {};
}

}  // namespace corvane
