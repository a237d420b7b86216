#include "scan/tokens.h"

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

}  // namespace corvane
