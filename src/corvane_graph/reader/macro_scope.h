// The macros one file sees at a point of its text: its own #define and #undef so far over
// the command line's -D and -U over the table's choice for the file.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/preprocessor.h"

namespace corvane::reader {

struct Macro {
  const MacroDefinition* definition = nullptr;  // nullptr: not a macro here
  std::uint32_t index = kNoMacro;               // in the table; kNoMacro for one it lacks
  // Whether a condition can rely on it: false after a #define or #undef under an
  // undecided condition, and for a name no macro names.
  bool certain = false;
};

// The macros of the command line's -D and -U, made once: a run of thousands (a Kconfig
// build's) would cost each file as much again.
class CommandLineMacros {
 public:
  explicit CommandLineMacros(const PreprocessOptions& options);
  CommandLineMacros(const CommandLineMacros&) = delete;
  CommandLineMacros& operator=(const CommandLineMacros&) = delete;
  ~CommandLineMacros() = default;

  [[nodiscard]] const std::unordered_map<std::string_view, Macro>& macros() const {
    return macros_;
  }

 private:
  std::deque<std::string> spellings_;
  MacroStore store_;
  std::deque<MacroDefinition> owned_;
  std::unordered_map<std::string_view, Macro> macros_;
};

// Returns `options` with their command line's macros made once, for many files to share.
void make_command_line(PreprocessOptions& options);

class MacroScope {
 public:
  // Keeps references to `table`, `visible` and `made` (where -D values are spelled).
  MacroScope(const MacroTable& table, std::uint32_t file, std::span<const std::uint32_t> visible,
             const PreprocessOptions& options, std::deque<std::string>& made);
  // It points into itself.
  MacroScope(const MacroScope&) = delete;
  MacroScope& operator=(const MacroScope&) = delete;
  ~MacroScope() = default;

  // Returns the macro `name` names now (for expansion and for a condition's value).
  [[nodiscard]] Macro lookup(std::string_view name) const;
  // Returns true when the command line's -D gives `name`.
  [[nodiscard]] bool given(std::string_view name) const {
    const auto found = command_line_->find(name);
    return found != command_line_->end() && found->second.definition != nullptr;
  }
  // Returns true when `name`, which nothing here defines, is undefined for certain by its start.
  [[nodiscard]] bool undefined_by_prefix(std::string_view name) const;
  // Returns 1 or 0 when a condition knows whether `name` is defined, -1 when it does not.
  [[nodiscard]] int defined(std::string_view name) const;

  // Sets what `name` means from here on (the file's own #define or #undef).
  void set(std::string_view name, const Macro& macro);
  // Returns what the file's own #define or #undef made of `name` so far; nullopt when none
  // did (the command line's or the table's meaning holds).
  [[nodiscard]] std::optional<Macro> own(std::string_view name) const;
  // Sets `name` back to `macro`, as own() gave it: nullopt takes the file's meaning away.
  void restore(std::string_view name, const std::optional<Macro>& macro);
  // Returns the definition of the #define of `name` on `line` of input `file` (the file, or
  // a header read in place): the table's, else one read from `tokens` (the directive from
  // the name on) and kept here.
  [[nodiscard]] Macro own_definition(std::string_view name, std::uint32_t file, std::uint32_t line,
                                     std::span<const Token> tokens);

 private:
  const MacroTable& table_;
  std::uint32_t file_;
  std::span<const std::uint32_t> visible_;
  std::span<const std::string> undefined_prefixes_;
  std::unordered_map<std::string_view, Macro> local_;
  // The command line's macros: the options' shared ones, else `own_command_line_`.
  std::unordered_map<std::string_view, Macro> own_command_line_;
  const std::unordered_map<std::string_view, Macro>* command_line_ = &own_command_line_;
  // The parts of those of `owned_`, their spellings left where they are (in `made` and in
  // the file's text, which outlive what the expansion makes of them).
  MacroStore store_;
  std::deque<MacroDefinition> owned_;  // -D definitions and #defines the table lacks
  // The table's answer for each name looked up: the same all through the file.
  mutable std::unordered_map<std::string_view, std::uint32_t> elsewhere_;
};

}  // namespace corvane::reader
