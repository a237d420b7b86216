// The tokens of a C source as corvane-graph reads it: made by the lexer from a file's
// converted text, passed through the preprocessor (directives taken, conditions decided,
// macros expanded) and read by the parser for definitions and calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::reader {

enum class TokenKind : std::uint8_t {
  kIdentifier,
  kNumber,
  kString,     // a string literal, prefix and quotes included
  kCharacter,  // a character constant, quotes included
  kPunctuator,
  kOther,  // a byte that starts no token of C (a stray '@', '`' or '\')
  // Made by the lexer: a '#' that starts a directive, and the end of that directive's line.
  kDirective,
  kDirectiveEnd,
  // Made by the preprocessor around code under a condition it cannot decide: the start of
  // the first branch, the start of each further branch (#elif, #else), the end (#endif).
  // The parser reads every branch but keeps the brace structure of the first.
  kBranchBegin,
  kBranchNext,
  kBranchEnd,
};

inline constexpr std::uint32_t kNoMacro = UINT32_MAX;

struct Token {
  // The token's spelling: a view of the file's text, of a macro's replacement in the
  // macro table, or of text the preprocessor made (a paste, a string); it lives as long as
  // the file's text, the table and the preprocessor's output.
  std::string_view text;
  TokenKind kind = TokenKind::kOther;
  // The place of the token in the file, or for a token made by expanding a macro the place
  // of the invocation written in the file (its name).
  std::uint32_t line = 0;    // from 1
  std::uint32_t column = 0;  // from 1, in bytes
  // The macro whose invocation, written in the file, made this token (an index in the
  // macro table the preprocessor was given), or kNoMacro for a token written in the file,
  // including one passed as a macro argument and kept as it is.
  std::uint32_t macro = kNoMacro;
  bool line_start = false;    // first on its line (set by the lexer)
  bool space_before = false;  // blank or comment before it on the line (set by the lexer)
  bool conditional = false;   // in a branch of a condition the preprocessor cannot decide
  // In such a branch that the inputs' own configuration leaves out: its condition needs a
  // name that no input defines and no -D gives (`#ifdef Z_SOLO`), or it is the #else of one
  // that needs such a name undefined.
  bool left_out = false;
};

}  // namespace corvane::reader
