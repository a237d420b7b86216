#include "corvane_graph/reader/preprocessor.h"

namespace corvane::reader {

Preprocessed preprocess(std::span<const Token> tokens, const MacroTable& /*table*/,
                        std::uint32_t /*file*/, std::span<const std::uint32_t> /*visible*/,
                        const PreprocessOptions& /*options*/) {
  Preprocessed out;
  out.tokens.assign(tokens.begin(), tokens.end());
  return out;
}

}  // namespace corvane::reader
