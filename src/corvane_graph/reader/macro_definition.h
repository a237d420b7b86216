// A macro's definition as a #define gives it (MacroDraft, which owns its parts) and as a
// table or a file's scope keeps it (MacroDefinition, whose parts view a MacroStore).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/reader/token.h"

namespace corvane::reader {

inline constexpr std::uint32_t kNoCondition = UINT32_MAX;
// A condition too deep or too long to be kept: not known.
inline constexpr std::uint32_t kUnknownCondition = UINT32_MAX - 1;

// What a condition comes to where what is known of the build decides it, or does not.
enum class Truth : std::uint8_t { kFalse, kTrue, kUnknown };

struct MacroDraft {
  std::string name;
  std::uint32_t file = 0;  // the input's number, in input order
  std::uint32_t line = 0;
  bool function_like = false;
  bool variadic = false;                // the last parameter is ... (__VA_ARGS__) or NAME...
  bool named_variadic = false;          // NAME...: the last of `parameters` takes the rest
  std::vector<std::string> parameters;  // without the ...
  std::vector<Token> replacement;       // its views point into the text it was read from
  // For each token of `replacement`, the parameter it names (an index in `parameters`, or
  // parameters.size() for __VA_ARGS__), or -1.
  std::vector<std::int32_t> parameter_of;
  // The names that the conditions around it test plainly (#ifdef X, #ifndef X,
  // #if defined(X), #if !defined(X), and the #elif and #else after them), each with what its
  // branch needs of it: defined (true) or not.
  std::vector<std::pair<std::string, bool>> needs;
  // The conditions of the branches around it, joined into one expression (an index in
  // its file's FileMacros::conditions, then in the table's), or kNoCondition when it is
  // read wherever its file is (outside any #if, or inside an include guard only), or
  // kUnknownCondition.
  std::uint32_t condition = kNoCondition;
  // Another branch of an #if group around it declares or defines a function of its name
  // (`#if HAVE_X` `void f(...) {...}` `#else` `#define f(a)` `#endif`): the branches
  // exclude each other, and other files that include its file see the function.
  bool beside_function = false;
  // An #undef of its name later in the same branch of its file takes it back: the files
  // that include its file do not see it (poll.h's __MAP, undefined at its end).
  bool undone = false;
};

// A token of a replacement as a definition keeps it: what expanding it needs of it (the
// tokens it makes take their place from the invocation).
struct ReplacementToken {
  std::string_view text;
  TokenKind kind = TokenKind::kOther;
  bool space_before = false;
  // Returns the token it stands for, placed nowhere yet. Never fails.
  [[nodiscard]] Token token() const {
    Token made;
    made.text = text;
    made.kind = kind;
    made.space_before = space_before;
    return made;
  }
};

// What a branch needs of a name: defined or not (one of MacroDraft::needs, kept).
struct Need {
  std::string_view name;
  bool defined = false;
};

struct MacroDefinition {
  std::string_view name;
  std::uint32_t file = 0;
  std::uint32_t line = 0;
  std::uint32_t condition = kNoCondition;  // as MacroDraft::condition
  std::uint32_t parameter_count = 0;       // without the ...
  bool function_like = false;
  bool variadic = false;
  bool named_variadic = false;
  // False when `condition` is false in the inputs' own configuration: names no input
  // defines (outside such branches) and no -D gives taken as undefined, -U names too, the
  // compiler's own names (predefined.h) as defined (MacroTable::settle).
  bool live = true;
  bool certain = true;           // live for certain: its condition is true there
  bool beside_function = false;  // as MacroDraft::beside_function
  bool undone = false;           // as MacroDraft::undone
  std::span<const ReplacementToken> replacement;
  std::span<const std::int32_t> parameter_of;  // as MacroDraft::parameter_of
  // As MacroDraft::needs; after MacroTable::settle only the names the branch needs
  // undefined: a file that defines one, or includes a file that does, sees no such
  // definition.
  std::span<Need> needs;
  static constexpr std::uint32_t kNoCondition = reader::kNoCondition;
};

// Returns the definition `draft` gives, named `name` (its kept spelling), with its parts
// (replacement, parameter_of, needs) still to be kept by the caller.
[[nodiscard]] inline MacroDefinition definition_of(const MacroDraft& draft, std::string_view name) {
  MacroDefinition kept;
  kept.name = name;
  kept.file = draft.file;
  kept.line = draft.line;
  kept.condition = draft.condition;
  kept.parameter_count = static_cast<std::uint32_t>(draft.parameters.size());
  kept.function_like = draft.function_like;
  kept.variadic = draft.variadic;
  kept.named_variadic = draft.named_variadic;
  kept.beside_function = draft.beside_function;
  kept.undone = draft.undone;
  return kept;
}

}  // namespace corvane::reader
