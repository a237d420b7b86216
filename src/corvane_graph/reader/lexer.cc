#include "corvane_graph/reader/lexer.h"

namespace corvane::reader {

Lexed lex(std::string_view /*text*/) {
  return {};
}

}  // namespace corvane::reader
