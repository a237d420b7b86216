// The lexer: a file's converted text cut into C tokens.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/reader/token.h"

namespace corvane::reader {

// A file's tokens; their views point into the text lexed or, for a token spliced across
// lines, into `spliced`.
struct Lexed {
  std::vector<Token> tokens;
  std::deque<std::string> spliced;
};

// Returns the tokens of `text`, a file's text as convert_source gives it (CR LF made LF,
// trigraphs replaced): comments and blanks dropped, backslash-newline splices joined (a
// token spliced across lines is one token), each token with its line and column on disk. A
// '#' first on its line starts a directive (kDirective) that a kDirectiveEnd token closes
// at the end of its logical line; the header name of an #include is one kString token.
// Never fails: a byte that starts no token is one kOther token, an unclosed literal or
// comment ends at the end of its line or of the text.
[[nodiscard]] Lexed lex(std::string_view text);

}  // namespace corvane::reader
