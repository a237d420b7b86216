#include "corvane_graph/reader/c_words.h"

#include <algorithm>
#include <array>

namespace corvane::reader {
namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 87> kReserved = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_BitInt",
    "_Bool",
    "_Complex",
    "_Decimal128",
    "_Decimal32",
    "_Decimal64",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "__alignof",
    "__alignof__",
    "__asm",
    "__asm__",
    "__attribute",
    "__attribute__",
    "__auto_type",
    "__builtin_offsetof",
    "__builtin_types_compatible_p",
    "__builtin_va_arg",
    "__const",
    "__extension__",
    "__inline",
    "__inline__",
    "__int128",
    "__label__",
    "__restrict",
    "__restrict__",
    "__signed",
    "__signed__",
    "__thread",
    "__typeof",
    "__typeof__",
    "__typeof_unqual__",
    "__volatile",
    "__volatile__",
    "alignas",
    "alignof",
    "asm",
    "auto",
    "bool",
    "break",
    "case",
    "char",
    "const",
    "constexpr",
    "continue",
    "default",
    "defined",
    "do",
    "double",
    "else",
    "enum",
    "extern",
    "false",
    "float",
    "for",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "nullptr",
    "register",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "struct",
    "switch",
    "thread_local",
    "true",
    "typedef",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "void",
    "volatile",
    "while",
};

constexpr std::array<std::string_view, 18> kTypeWords = {
    "_Bool",  "_Complex", "__int128", "__signed__", "bool",     "char",
    "double", "extern",   "float",    "int",        "long",     "short",
    "signed", "static",   "struct",   "union",      "unsigned", "void",
};

constexpr std::array<std::string_view, 10> kAnnotationWords = {
    "__asm",      "__asm__", "__attribute", "__attribute__", "__const",
    "__restrict", "asm",     "const",       "restrict",      "volatile",
};

template <std::size_t N>
constexpr bool is_sorted_table(const std::array<std::string_view, N>& table) {
  return std::is_sorted(table.begin(), table.end());
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::binary_search(table.begin(), table.end(), word);
}

}  // namespace

bool is_reserved_word(std::string_view word) {
  static_assert(is_sorted_table(kReserved));
  return contains(kReserved, word);
}

bool is_type_word(std::string_view word) {
  static_assert(is_sorted_table(kTypeWords));
  return contains(kTypeWords, word);
}

bool is_annotation_word(std::string_view word) {
  static_assert(is_sorted_table(kAnnotationWords));
  return contains(kAnnotationWords, word);
}

bool looks_like_type_name(std::string_view word) {
  if (word.ends_with("_t")) return true;
  if (std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return true;
  }
  // [_][_](u|s|le|be)(8|16|32|64|128)
  while (word.starts_with('_')) word.remove_prefix(1);
  for (const std::string_view kind : {"u", "s", "le", "be"}) {
    if (!word.starts_with(kind)) continue;
    const std::string_view width = word.substr(kind.size());
    if (width == "8" || width == "16" || width == "32" || width == "64" || width == "128") {
      return true;
    }
  }
  return false;
}

bool is_identifier(std::string_view text) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (text.empty() || !letter(text[0])) return false;
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace corvane::reader
