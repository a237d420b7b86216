#include "scan/tokens.h"

#include <algorithm>

namespace corvane {

std::size_t token_detail::skip_space_run(std::span<const char> text, std::size_t p) {
  // Whole words of blanks first; the terminator, the text's last byte, ends every run.
  constexpr std::uint64_t kBlanks = word_scan::broadcast(' ');
  while (p + word_scan::kWordSize <= text.size()) {
    const std::uint64_t other = word_scan::load(text.data() + p) ^ kBlanks;
    if (other != 0) return p + word_scan::first_marked(other);
    p += word_scan::kWordSize;
  }
  while (text[p] == ' ') ++p;
  return p;
}

void blank_range(std::span<char> text, std::size_t start, std::size_t end) {
  if (start < end)
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
}

}  // namespace corvane
