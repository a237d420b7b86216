#include "corvane_graph/reader/parser.h"

namespace corvane::reader {

ScannedFile parse(std::span<const Token> /*tokens*/,
                  const std::function<std::string_view(std::uint32_t)>& /*macro_name*/) {
  return {};
}

}  // namespace corvane::reader
