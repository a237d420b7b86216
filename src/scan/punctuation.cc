#include "scan/punctuation.h"

#include <array>
#include <cstring>
#include <string_view>

#include "scan/blank_range.h"

namespace corvane {
namespace {

// The punctuator bytes that become commas: ! % & * + , - . / : ; < = > ? [ ] ^ | ~
constexpr std::string_view kFoldSet = "!%&*+,-./:;<=>?[]^|~";
static_assert(kFoldSet.size() == 20);

// What each byte outside a preprocessor line becomes: a tab or a line end a blank, a byte
// of the fold set a comma, any other byte itself.
constexpr std::array<char, 256> make_folded() {
  std::array<char, 256> folded{};
  for (std::size_t b = 0; b < folded.size(); ++b) folded[b] = static_cast<char>(b);
  for (const char c : kFoldSet) folded[static_cast<unsigned char>(c)] = ',';
  folded['\t'] = ' ';
  folded['\n'] = ' ';
  return folded;
}

constexpr std::array<char, 256> kFolded = make_folded();

char folded(char c) {
  return kFolded[static_cast<unsigned char>(c)];
}

// Folds the `n` bytes at `s`, eight at a time: all eight are read before any is written, so
// that the loads of one group need not wait for its stores.
void fold_bytes(char* s, std::size_t n) {
  for (; n >= 8; s += 8, n -= 8) {
    const char b0 = s[0], b1 = s[1], b2 = s[2], b3 = s[3];
    const char b4 = s[4], b5 = s[5], b6 = s[6], b7 = s[7];
    s[0] = folded(b0), s[1] = folded(b1), s[2] = folded(b2), s[3] = folded(b3);
    s[4] = folded(b4), s[5] = folded(b5), s[6] = folded(b6), s[7] = folded(b7);
  }
  for (; n > 0; ++s, --n) *s = folded(*s);
}

}  // namespace

std::size_t blank_directive_line(std::span<char> text, std::size_t p) {
  // The line runs to its line end or to the first NUL, whichever comes first.
  const std::size_t end = p + std::strcspn(text.data() + p, "\n");
  const std::size_t after = text[end] == '\n' ? end + 1 : end;
  blank_range(text, p, after);
  return after;
}

void fold_punctuation(SourceText& source) {
  char* const text = source.bytes.get();
  const std::size_t live = std::strlen(text);  // the pass ends at the first NUL
  std::size_t p = 0;
  for (;;) {
    // Everything up to the next '#' is folded byte by byte.
    const void* hash = std::memchr(text + p, '#', live - p);
    const std::size_t stop =
        hash != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hash) - text) : live;
    fold_bytes(text + p, stop - p);
    if (stop == live) return;
    p = blank_directive_line(source.with_terminator(), stop);
  }
}

}  // namespace corvane
