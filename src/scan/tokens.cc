#include "scan/tokens.h"

#include <algorithm>

namespace corvane {

std::size_t skip_spaces(std::span<const char> text, std::size_t p) {
  while (text[p] == ' ') ++p;
  return p;
}

std::size_t scan_token(std::span<const char> text, std::size_t p) {
  for (;; ++p) {
    switch (text[p]) {
      case ' ':
      case '(':
      case ')':
      case ',':
      case '{':
      case '}':
      case '\0':
        return p;
      default:
        break;
    }
  }
}

void blank_range(std::span<char> text, std::size_t start, std::size_t end) {
  if (start < end)
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
}

}  // namespace corvane
