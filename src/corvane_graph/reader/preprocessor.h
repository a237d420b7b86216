// The preprocessor: a file's lexed tokens with its directives taken, the conditions it can
// decide decided, and macro invocations replaced by their expansions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_graph/reader/definer.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

class CommandLineMacros;

struct PreprocessOptions {
  // -D NAME[=VALUE] (VALUE "1" when not given) and -U NAME, in command-line order: they
  // decide the conditions that test them. Every other name a condition tests is unknown,
  // except for macros the file itself defines or undefines before the condition.
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<std::string> undefines;
  // Names with one of these starts are undefined for certain unless -D, the file or a file
  // of `visible` defines them (Kconfig's CONFIG_ names when its configuration is given).
  std::vector<std::string> undefined_prefixes;
  // The macros of `defines` and `undefines` made once for every file (make_command_line);
  // when null, each file makes its own.
  std::shared_ptr<const CommandLineMacros> command_line;
  // The -D (a value) and -U (nullopt) of the file's own unit of a build, after those above.
  std::span<const std::pair<std::string, std::optional<std::string>>> unit_macros;
  // The file is a unit the build compiles: read in its context, a name that no input
  // defines and no -D gives is undefined, as its compiler sees it.
  bool compiled_unit = false;
  bool expand = true;  // false: no macro is expanded (the calls as written)
  // --definer: macros that define functions; never expanded (conditions still see them),
  // so that the parser finds their invocations as written.
  std::vector<Definer> definers;
  // Bounds on one invocation written in the file: nesting and tokens made.
  std::uint32_t max_depth = 64;
  std::uint32_t max_tokens = 100000;
};

inline constexpr std::uint32_t kNoFile = UINT32_MAX;

// What reading a unit's headers in its context takes: an #include of a header whose reading
// depends on the macros the unit (or a header read in place before) defined is read in
// place, with the macros in force there, as the compiler reads it; any other #include is
// left to the header's own reading, as without a context.
struct UnitContext {
  // Returns the input that an #include of `path` (in <> when `angled`) in input `from`
  // names, or kNoFile.
  std::function<std::uint32_t(std::uint32_t from, std::string_view path, bool angled)> resolve;
  // Returns the inputs that input `file` includes, ascending (what it sees read alone).
  std::function<std::span<const std::uint32_t>(std::uint32_t file)> visible;
  // Returns whether input `header` is read in place where `defined` tells the names the
  // reading so far has defined (its own #define, not a header's read alone).
  std::function<bool(std::uint32_t header,
                     const std::function<bool(std::string_view name)>& defined)>
      in_place;
  // Returns the lexed tokens of input `header`; they live as long as the preprocessed output.
  std::function<std::span<const Token>(std::uint32_t header)> tokens;
};

// The tokens after preprocessing; their views point into the input text, the macro table,
// or storage this object owns.
struct Preprocessed {
  std::vector<Token> tokens;
  std::deque<std::string> made;  // spellings made by pasting and stringizing
  // Ascending indexes in `tokens` of the names of macro invocations left as written for
  // the bounds below (past them, or of a macro given up after an invocation past them).
  std::vector<std::uint32_t> unexpanded;
  // With a context: the input each token belongs to (that of the text it is written in, or
  // for a token made by a macro that of the invocation), when some header was read in place;
  // else empty (every token is the file's).
  std::vector<std::uint32_t> files;
};

// Returns `tokens` (lex(...) of input `file`) preprocessed: directives dropped; a branch
// whose condition is decided false (#if 0, a name -U'd or never defined where the file
// itself tests with #ifdef after #undef, ...) dropped, one decided true kept, branches of
// undecided conditions kept between kBranchBegin/kBranchNext/kBranchEnd markers with their
// tokens marked conditional; object-like and function-like macros expanded as C does
// (arguments expanded first, # and ##, rescanning with the macro's own name disabled),
// each token made marked with the outermost invocation written in the file. The macros are
// those `table` gives for `file` (with `visible`, its includes) plus the file's own
// #define and #undef from their line on. Never fails: an invocation without its closing
// parenthesis, or past a bound, is left as written.
//
// The details a reader of the output relies on:
// - Every token coming out of an invocation written in the file, arguments included, has
//   `macro` = that invocation's definition in the table; a token of a replacement list has
//   the place of the invocation's name, an argument token keeps its own place. A -D macro,
//   or a #define the table lacks, gives kNoMacro.
// - Before the file's own #define of a name, the table's choice applies (the file's own
//   first definition); from it on, that definition; after an #undef, none. A #define or
//   #undef under an undecided condition is followed for expansion but leaves the name
//   unknown to later conditions.
// - The branches of an undecided condition exclude each other: each starts from the macros
//   in force before the #if; after the #endif the last branch that set a name holds, unless
//   its definition stands beside a function of its name (MacroDefinition::beside_function),
//   which gives the name back its meaning before the #if.
// - Conditions: a name is known when -D/-U or the file's own certain #define/#undef name
//   it (and __cplusplus is undefined unless -D names it: the sources are C); `#ifndef X` (or `#if
//   !defined X`) followed at once by `#define X` is taken, unless a file of `visible` defines X
//   for certain (then it is not); every other `defined` is unknown; macros
//   of the table are expanded, and an invocation with an unknown argument makes an unknown value
//   (so IS_ENABLED(CONFIG_X) stays undecided).
// - Branch markers inside a macro's arguments: the first branch is kept, the others and
//   the markers dropped.
// - Bounds: an invocation nesting deeper than max_depth (at most 256) or making more than
//   max_tokens tokens (arguments read included) is left as written, and so is every later
//   invocation of that macro in the file (as after any failed attempt of much work); the
//   names of these invocations are in `unexpanded`.
//
// With `context`, an #include (or #include_next, #import) in a branch the configuration
// does not leave out, whose path is written or made by macros (`#include
// TRACE_INCLUDE(TRACE_INCLUDE_FILE)`), is read in place when the context says so: the
// header's tokens take the place of the directive, read with the macros in force (so that a
// header included again under new definitions gives what each inclusion gives), its
// directives changing them from there on; its include guard is known from what was read in
// place only. At most kMostInPlace headers are read in place in one file, nested at most
// kDeepestInPlace deep; past that an #include is left as without a context.
inline constexpr std::size_t kMostInPlace = 512;
inline constexpr std::size_t kDeepestInPlace = 16;
[[nodiscard]] Preprocessed preprocess(std::span<const Token> tokens, const MacroTable& table,
                                      std::uint32_t file, std::span<const std::uint32_t> visible,
                                      const PreprocessOptions& options,
                                      const UnitContext* context = nullptr);

}  // namespace corvane::reader
