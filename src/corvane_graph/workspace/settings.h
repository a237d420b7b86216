// What decides a workspace's facts and bindings: how its files are read, and the rules calls
// bind by. The command line, a workspace file and an editor's settings all come to this.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/include_graph.h"

namespace corvane {

// How sources are read (--scan): as C, through a preprocessor (macros expanded, conditions
// honoured) with calls bound by linkage; or as corvane reads them, with its binding.
enum class ScanMode { kC, kClassic };

// What one unit of a build reads beyond what every unit does: its own -D and -U, in order
// (a value is nullopt for -U), and its own -include files.
struct UnitSettings {
  std::string path;  // the file it compiles, as the inputs name it, normalized
  std::vector<std::pair<std::string, std::optional<std::string>>> macros;
  std::vector<std::string> includes;
};

// The settings that decide the facts of a file: the same settings give the same facts.
struct ReadSettings {
  ScanMode scan = ScanMode::kC;
  bool c_switch = false;                                      // -c: "//" starts no comment
  bool expand = true;                                         // false: the calls as written
  std::vector<std::pair<std::string, std::string>> defines;   // -D NAME[=VALUE], in order
  std::vector<std::string> undefines;                         // -U NAME
  std::vector<std::pair<std::string, std::string>> definers;  // --definer MACRO[=PREFIX]
  std::vector<std::string> include_dirs;                      // -I DIR
  std::vector<std::string> includes;  // -include FILE: inputs read before each file's first line
  // Names with one of these starts that no -D gives and no file a file sees defines are
  // undefined for certain in its conditions: Kconfig's symbols once its configuration is read.
  std::vector<std::string> undefined_prefixes;
  // A compilation database's units, by path: each file compiled, with its own options (if any).
  std::vector<UnitSettings> units;
};

struct WorkspaceSettings {
  ReadSettings read;
  std::vector<std::string> exclude;  // --exclude: paths whose definitions no call binds to
  std::vector<std::string> prefer;   // --prefer: paths whose definitions calls bind to first
  // The files a compilation database compiles, normalized, sorted; empty when none was read.
  // A definition in an input it neither compiles nor includes binds only when none else can.
  std::vector<std::string> compiled;
};

// Returns the rules calls bind by under `settings`: as C links them when the files are read
// as C (`includes` their include graph), else corvane's choice.
[[nodiscard]] inline BindingRules binding_rules(const WorkspaceSettings& settings,
                                                const IncludeGraph* includes) {
  BindingRules rules;
  if (settings.read.scan == ScanMode::kC) {
    rules.mode = BindingMode::kLinkage;
    rules.includes = includes;
    rules.prefer = settings.prefer;
    rules.exclude = settings.exclude;
    rules.compiled = settings.compiled;
  }
  return rules;
}

// The name of the workspace file: the options of a tree, one a line, at its top.
inline constexpr const char* kWorkspaceFileName = ".corvane-graph";

}  // namespace corvane
