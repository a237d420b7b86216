// The shape of a file-scope declaration as the parser gathers it: whether the '{' after it
// opens a function's body, and where the function's name is.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "corvane_graph/reader/definer.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

struct Declarator {
  std::size_t name = 0;  // the index of the function's name in the declaration
  bool is_static = false;
};

// Returns the function that `declaration` (the tokens before a '{' at file scope, outside
// parentheses) defines: `T name(params)`, `T (name)(params)`, `T (*name(params))(params)`,
// followed by nothing, annotations (`__attribute__((x))`, `__acquires(l)`, `const`) or K&R
// parameter declarations ending in ';'. Returns nullopt when the '{' opens anything else.
[[nodiscard]] std::optional<Declarator> function_declarator(
    std::span<const Token* const> declaration);

// Returns true when `declaration` (the tokens before a ';' at file scope) is the head of
// a K&R definition with parameter declarations under way, `int f(a, b) int a`: the ';'
// does not end it.
[[nodiscard]] bool continues_kr_definition(std::span<const Token* const> declaration);

// An invocation of a definer: the indices of its macro and of its first argument in the
// declaration, and which of the definers it is.
struct DefinerCall {
  std::size_t macro = 0;
  std::size_t name = 0;
  std::size_t definer = 0;
  bool is_static = false;
};

// Returns the invocation `MACRO(name, ...)` or `MACRO(name)` of one of `definers` (the last
// that names MACRO) that ends `declaration` (the tokens before a '{' at file scope), after
// any specifiers; nullopt when the declaration ends otherwise.
[[nodiscard]] std::optional<DefinerCall> definer_call(std::span<const Token* const> declaration,
                                                      std::span<const Definer> definers);

}  // namespace corvane::reader
