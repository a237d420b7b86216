// The macros of a whole run: every #define of every input, each with its file and line,
// its parameters and its replacement, and the choice of the definition a file sees.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/reader/token.h"

namespace corvane::reader {

struct MacroDefinition {
  std::string name;
  std::uint32_t file = 0;  // the input's number, in input order
  std::uint32_t line = 0;
  bool function_like = false;
  bool variadic = false;                // the last parameter is ... (__VA_ARGS__) or NAME...
  std::vector<std::string> parameters;  // without the ...
  std::vector<Token> replacement;       // its views point into storage the table owns
};

// The #define directives of one file, in text order, taken from its lexed tokens in every
// branch (no condition is decided here). `file` is the input's number.
[[nodiscard]] std::vector<MacroDefinition> collect_macros(std::span<const Token> tokens,
                                                          std::uint32_t file);

class MacroTable {
 public:
  // Adds the definitions of the next file; their spellings are copied into the table.
  void add(std::vector<MacroDefinition> definitions);

  // Returns the definition of `name` that input `file` sees: one in `file` itself, else
  // one in a file of `visible` (the inputs it includes, ascending), else the first in input
  // order; nullptr when no input defines `name`. The index of a definition is stable.
  [[nodiscard]] const MacroDefinition* find(std::string_view name, std::uint32_t file,
                                            std::span<const std::uint32_t> visible) const;

  // Returns the number of definitions and the one at `index` (as Token::macro names it).
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] const MacroDefinition& at(std::uint32_t index) const { return definitions_[index]; }

 private:
  std::deque<MacroDefinition> definitions_;
};

}  // namespace corvane::reader
