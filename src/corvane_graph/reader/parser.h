// The parser: definitions, calls, references and indirect calls read from a file's
// preprocessed tokens.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "corvane_graph/model/source_file.h"
#include "corvane_graph/reader/definer.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

// Returns the names of `tokens` (preprocess(...) of one file) as a ScannedFile (its
// disk_lines, macros and includes are left for the caller):
// - a definition for each function defined at file scope: `T name(params) {`, with the
//   name in parentheses (`T (name)(params) {`), K&R parameter declarations, annotations
//   between ')' and '{' (`__acquires(x)`, `__attribute__((...))`), marked static for
//   internal linkage; its end_or_column the line of the closing brace. No definition for
//   a struct, union or enum body, an initializer, or `__attribute__((...)) x {`;
// - in a body, a direct call for `name(` or `(name)(` that is no keyword (nor, in
//   parentheses, a name that reads as a type: `(u64)(x)` casts), an indirect call for
//   `.member(`, `->member(` and `(*pointer)(` named by the member or pointer, and a
//   reference for a name used as a value (`= name,`, `(name)`, `&name`); references at
//   file scope (initializers) belong to no definition;
// - `via` from the tokens' macro (named by `macro_name`), `conditional` from theirs;
// - for `MACRO(name, ...) {` at file scope, MACRO one of `definers`, a definition of
//   PREFIX+name at the place of `name`, its via MACRO (the last definer naming it counts).
// Under undecided conditions every branch is read, the brace structure of the first kept.
// A definition the tokens leave open ends on `last_line`, or when 0 on the last token's.
// Directives left in `tokens` are passed over. A name at one of the ascending indexes
// `unexpanded` (a macro's invocation left as written past the bounds of expansion) is
// marked so.
[[nodiscard]] ScannedFile parse(std::span<const Token> tokens,
                                const std::function<std::string_view(std::uint32_t)>& macro_name,
                                std::uint32_t last_line = 0, std::span<const Definer> definers = {},
                                std::span<const std::uint32_t> unexpanded = {});

}  // namespace corvane::reader
