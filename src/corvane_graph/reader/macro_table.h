// The macros of a whole run: every #define of every input, each with its file and line,
// its parameters and its replacement, and the choice of the definition a file sees. The
// first pass reads each file's (file_macros.h) and keeps them (kept_macros.h); the table
// takes them in input order, indexes their names and settles the configuration
// (macro_settling.cc).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/reader/file_macros.h"
#include "corvane_graph/reader/kept_macros.h"
#include "corvane_graph/reader/macro_definition.h"
#include "corvane_graph/reader/macro_index.h"
#include "corvane_graph/reader/macro_store.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

class MacroTable {
 public:
  // The table's map names its definitions through views of their own names: it moves but
  // is never copied.
  MacroTable() = default;
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;
  MacroTable(MacroTable&&) = default;
  MacroTable& operator=(MacroTable&&) = default;
  ~MacroTable() = default;

  // Adds the definitions of the next file (files are added in ascending number) and the
  // conditions they name; their spellings are copied into the table. Returns the table's
  // index of the file's first condition: its condition c is the table's condition
  // returned + c.
  std::uint32_t add(const FileMacros& macros);
  // The same for definitions kept already (their file numbers as they are), taking them.
  std::uint32_t add(KeptMacros&& macros);

  // Makes the index of the definitions' names, on up to `threads` threads, once every file
  // is added and before any look-up by name; settle_live() makes it when it was not made.
  void index(std::size_t threads);

  // Returns false when no definition is named `name`; true when one may be.
  [[nodiscard]] bool may_define(std::string_view name) const { return by_name_.may_hold(name); }

  // Settles which definitions are live, once every file is added, with the command line's
  // -D names (`defined`) and -U names (`undefined`): each condition is evaluated with what
  // is known of the names it tests, again while that changes (a name whose definitions all
  // stand in false branches is undefined in turn).
  // `visible_of` gives the inputs a file includes, ascending.
  using VisibleFiles = std::function<std::span<const std::uint32_t>(std::uint32_t)>;
  void settle(
      std::span<const std::string> defined, std::span<const std::string> undefined,
      const VisibleFiles& visible_of = [](std::uint32_t) {
        return std::span<const std::uint32_t>();
      });
  // settle() in two steps, so that what the first decides can shape the include graph the
  // second reads: first which definitions some file reads (`live`), which needs no graph,
  // then which each file that sees them reads for certain (`certain`).
  // `by_units`: names that some units of a build define with -D of their own; unknown in
  // the files no such unit compiles (Linux's __KERNEL__, which its host tools' units lack).
  void settle_live(std::span<const std::string> defined, std::span<const std::string> undefined,
                   std::span<const std::string> by_units = {});
  // Names with one of these starts are undefined for certain where nothing defines them
  // (Kconfig's CONFIG_ once its configuration is read): a definition read for certain on
  // such names alone is no longer a guess beside a function of its name in another branch
  // (preempt.h's preempt_count_add() beside `extern void preempt_count_add(int)` under
  // CONFIG_DEBUG_PREEMPT).
  void set_undefined_prefixes(std::span<const std::string> prefixes) {
    undefined_prefixes_.assign(prefixes.begin(), prefixes.end());
  }
  // Returns true when some unit of the build defines `name` with a -D of its own.
  [[nodiscard]] bool defined_by_a_unit(std::string_view name) const {
    return std::binary_search(by_units_.begin(), by_units_.end(), name);
  }
  void settle_certain(const VisibleFiles& visible_of);

  // Returns the truth of the table's condition `condition` (kNoCondition: true;
  // kUnknownCondition: not known) in the inputs' own configuration, in no file in
  // particular, as settle_live() leaves it: kFalse when no file reads its branch.
  [[nodiscard]] Truth truth(std::uint32_t condition) const;

  // Returns the tokens of the table's condition `condition`: empty for kNoCondition and
  // kUnknownCondition.
  [[nodiscard]] std::span<const Token> condition_tokens(std::uint32_t condition) const {
    return condition < conditions_.size() ? conditions_[condition] : std::span<const Token>();
  }

  // Returns the index of the live definition of `name` that input `file` sees before its
  // own: the first in a file of `visible`; kNoMacro when there is none (a file outside
  // `visible` gives none). A file's own definitions count from their line on, as it is read.
  [[nodiscard]] std::uint32_t find_index_elsewhere(std::string_view name, std::uint32_t file,
                                                   std::span<const std::uint32_t> visible) const;

  // Returns true when some input holds a live definition of `name`.
  [[nodiscard]] bool defined_live_anywhere(std::string_view name) const;

  // Returns true when a file of `visible` holds a definition of `name` live for certain.
  [[nodiscard]] bool certainly_defined_for(std::string_view name,
                                           std::span<const std::uint32_t> visible) const;

  // Returns true when `file` or a file of `visible` holds a live definition of `name`.
  [[nodiscard]] bool defined_for(std::string_view name, std::uint32_t file,
                                 std::span<const std::uint32_t> visible) const;

  // Returns the index of the definition of `name` made on `line` of `file`, or kNoMacro.
  [[nodiscard]] std::uint32_t index_at(std::string_view name, std::uint32_t file,
                                       std::uint32_t line) const;

  // Returns the indexes [first, last) of the definitions input `file` makes, in text order.
  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> definitions_in(std::uint32_t file) const;

  // Returns the number of definitions and the one at `index` (as Token::macro names it).
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] const MacroDefinition& at(std::uint32_t index) const { return definitions_[index]; }

 private:
  // What is known of a definition's condition in the inputs' own configuration.
  enum class State : std::int8_t { kUnknown, kFalse, kTrue };
  // Returns the truth of `condition` for a definition named `self` (undefined in its own
  // conditions) with the states known so far: in `file` as its reader knows it, or in every
  // file (nullopt), where `sure` is not needed.
  [[nodiscard]] Truth truth_of(std::span<const Token> condition, std::string_view self,
                               std::optional<std::uint32_t> file, std::span<const State> sure,
                               const VisibleFiles& visible_of) const;

  std::deque<MacroDefinition> definitions_;
  std::vector<std::span<const Token>> conditions_;
  // Kept from settle_live() for the steps after it: the -D and -U names, and whether any
  // file reads each definition (kFalse: none does).
  std::vector<std::string> defined_, undefined_, by_units_;
  std::vector<std::string> undefined_prefixes_;
  // Whether `d` is read for certain because its condition tests only names that the
  // configuration decides (-D, -U, CONFIG_ with a Kconfig), not names nothing defines (a
  // guess).
  [[nodiscard]] bool certain_by_configuration(const MacroDefinition& d) const;
  std::vector<State> reach_;
  // Returns the definitions of `name`, by index, in ascending file (and line) order.
  [[nodiscard]] std::span<const std::uint32_t> of(std::string_view name) const {
    return by_name_.of(name);
  }
  MacroIndex by_name_;
  std::deque<KeptMacros::Parts> parts_;  // what the definitions and conditions view
};

}  // namespace corvane::reader
