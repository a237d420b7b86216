// What a build says of its sources, when it has left a trace of it: a compilation database
// (compile_commands.json) with each unit's command line, and a Kconfig configuration (.config
// or include/generated/autoconf.h). Read into what the reading takes: macros defined and
// undefined, include directories, files read before each unit, and the files compiled.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/model/scan_kinds.h"
#include "corvane_graph/workspace/settings.h"
#include "platform/result.h"

namespace corvane {

// What one unit's command line gives the reading. Paths are absolute where the database's
// are (its `directory` joined to them), normalized.
struct CompileUnit {
  std::string file;  // the source it compiles
  // -D NAME[=VALUE] (VALUE "1" when not given) and -U NAME as they come, in order: a value
  // is nullopt for -U.
  std::vector<std::pair<std::string, std::optional<std::string>>> macros;
  std::vector<std::string> include_dirs;  // -I, -iquote, -isystem, -idirafter
  std::vector<std::string> includes;      // -include and -imacros FILE
};

// Returns the words of a shell command line as a POSIX shell splits it (blanks between
// words, '...' and "..." quoting, backslash escapes); nullopt when a quote is left open.
[[nodiscard]] std::optional<std::vector<std::string>> split_command(std::string_view command);

// Returns what the compiler arguments `args` (the compiler itself first) give for a unit
// compiling `file`, both relative to `directory`.
[[nodiscard]] CompileUnit unit_from_arguments(std::span<const std::string> args,
                                              std::string_view directory, std::string_view file);

// Returns the units of a compilation database's JSON text: an array of objects, each with
// `directory`, `file` and `arguments` (an array of words) or `command` (a shell line). Fails
// with a text saying what is malformed and where.
[[nodiscard]] Result<std::vector<CompileUnit>> parse_compile_commands(std::string_view json);

// What a whole build gives the run: the settings every unit agrees on (a macro with the
// same meaning in each, a file each reads first; include directories of any unit, in order
// of first use), what each unit reads beyond them, and the files compiled.
struct BuildFlags {
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<std::string> undefines;
  std::vector<std::string> include_dirs;
  std::vector<std::string> includes;
  std::vector<std::string> compiled;  // each unit's file, sorted, once each
  // Each unit's own macros and files read first beyond those, by path (the first unit of a
  // file compiled twice); none for a unit that has none.
  std::vector<UnitSettings> units;
};

// Returns what `units` agree on, and what each has of its own, as above.
[[nodiscard]] BuildFlags agreed_flags(std::span<const CompileUnit> units);

// A Kconfig configuration: the symbols set, as the build's generated header defines them,
// and those written as not set.
struct KconfigValues {
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<std::string> undefines;
};

// Returns the values of a .config: `CONFIG_X=y` defines CONFIG_X as 1, `=m` defines
// CONFIG_X_MODULE as 1, a string or number defines CONFIG_X as written, `=n` and
// `# CONFIG_X is not set` leave CONFIG_X and CONFIG_X_MODULE undefined.
[[nodiscard]] KconfigValues parse_dot_config(std::string_view text);

// Returns the values of a generated autoconf.h: each `#define CONFIG_X VALUE` line.
[[nodiscard]] KconfigValues parse_autoconf(std::string_view text);

// Returns the #include directive that, in the input at `including`, names the input at
// `target` (both paths as the inputs give them, normalized): read before its first line, as
// a compiler's -include.
[[nodiscard]] IncludeDirective forced_include(std::string_view including, std::string_view target);

// Returns `path` relative to `base` (an absolute directory) when it lies below it, else
// `path` as it stands; both normalized.
[[nodiscard]] std::string relative_to(std::string_view base, std::string_view path);

// Where a run looks for its build's configuration, and what its user named.
struct BuildConfigSearch {
  std::string root;              // the inputs' top directory; "" for the current one
  std::string here;              // the current directory, absolute: the database's paths
                                 // below it are made relative to it, as the inputs are
  std::string compile_commands;  // --compile-commands or -p: must be read
  std::string kconfig;           // --kconfig: must be read
  bool look = true;              // look in `root` for what is not named
};

// Adds to `settings` what the build's configuration gives: a compilation database
// (compile_commands.json at `root` or in its build/) and a Kconfig configuration (.config,
// else include/generated/autoconf.h, at `root`). The settings' own macros win over the
// build's. Fails with "PATH: reason" when a file the user named cannot be read or is
// malformed; one found by looking is then left out, with a warning in `warnings`.
[[nodiscard]] Result<void> add_build_config(const BuildConfigSearch& search,
                                            WorkspaceSettings& settings,
                                            std::vector<std::string>& warnings);

}  // namespace corvane
