// The first pass over a file: its #define directives read from its tokens, with the
// conditions they stand under and the branch of each #include, before any file's macros
// are known.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/reader/macro_definition.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

// The branch an #include (or #include_next, #import) directive stands in.
struct IncludeBranch {
  std::uint32_t line = 0;  // of the token after the directive's name, as IncludeDirective's
  // The conditions of the branches around it, as MacroDraft::condition names them.
  std::uint32_t condition = kNoCondition;
  bool never = false;  // in a branch of `#if 0`, or after `#if 1`: read by no compiler
};

// The #define directives of one file and the conditions they stand under.
struct FileMacros {
  std::vector<MacroDraft> definitions;
  // Each an expression over the tokens of the file's conditions (with `defined`, `!`,
  // `(`, `)` and `&&` joining them), as MacroDefinition::condition names them.
  std::vector<std::vector<Token>> conditions;
  std::vector<IncludeBranch> includes;  // in text order
};

// The #define directives of one file, in text order, taken from its lexed tokens in every
// branch but those of `#if 0` and after `#if 1` (no other condition is decided here), with
// the conditions around each, and the branch of each #include; a definition beside a
// function of its name in another branch of its #if is marked (beside_function). `file` is the
// input's number. The views of replacements and conditions point into `tokens`' text until
// keep_macros copies them.
[[nodiscard]] FileMacros collect_file_macros(std::span<const Token> tokens, std::uint32_t file);

// Returns the definition read from one #define line: `tokens` from the macro's name to the
// end of the line (without the kDirectiveEnd); its name is empty when the line names none.
[[nodiscard]] MacroDraft read_definition(std::span<const Token> tokens, std::uint32_t file);

// The plain tests of one branch: each name with whether the branch needs it defined.
using Needs = std::vector<std::pair<std::string, bool>>;

// Returns the names a condition tests plainly, with whether the branch needs each defined:
// `#ifdef X`, `#ifndef X`, and for #if and #elif `defined(X)`, `defined X` and
// `!defined(X)` joined by `&&`; nullopt for any other condition. `word` is the directive's
// name, `rest` its condition.
[[nodiscard]] std::optional<Needs> plain_needs(std::string_view word, std::span<const Token> rest);

}  // namespace corvane::reader
