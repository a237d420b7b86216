#include "scan/punctuation.h"

#include <array>
#include <string_view>

namespace corvane {
namespace {

// The punctuator bytes that become commas: ! % & * + , - . / : ; < = > ? [ ] ^ | ~
constexpr std::string_view kFoldSet = "!%&*+,-./:;<=>?[]^|~";
static_assert(kFoldSet.size() == 20);

constexpr std::array<bool, 256> make_fold_table() {
  std::array<bool, 256> table{};
  for (const char c : kFoldSet) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kFolds = make_fold_table();

}  // namespace

std::size_t blank_directive_line(std::span<char> text, std::size_t p) {
  text[p++] = ' ';
  for (;;) {
    const char c = text[p];
    if (c == '\0') return p;
    text[p++] = ' ';
    if (c == '\n') return p;
  }
}

void fold_punctuation(SourceText& source) {
  const std::span<char> text = source.with_terminator();
  std::size_t p = 0;
  while (text[p] != '\0') {
    const char c = text[p];
    if (c == '\t' || c == '\n') {
      text[p++] = ' ';
    } else if (c == '#') {
      p = blank_directive_line(text, p);
    } else {
      if (kFolds[static_cast<unsigned char>(c)]) text[p] = ',';
      ++p;
    }
  }
}

}  // namespace corvane
