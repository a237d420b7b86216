#include "scan/keywords.h"

#include <cstring>

namespace corvane {

bool is_keyword(std::string_view token) {
  for (const std::string_view entry : KeywordTable) {
    // Bytes are compared only for entries of the token's length.
    if (entry.size() == token.size() &&
        std::memcmp(entry.data(), token.data(), token.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace corvane
