// Test helpers: the passes written the plain way, one byte at a time, as the tests' measure
// of the product's passes, which take faster roads to the same bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "bytes/byte_reader.h"
#include "bytes/dos_text.h"
#include "bytes/shift_jis.h"
#include "scan/trigraph.h"

namespace corvane::reference {

// Returns `raw` read as DOS text with trigraphs replaced, byte by byte.
inline std::string dos_text_of(std::string_view raw) {
  MemoryReader bytes(raw);
  DosTextReader in(bytes);
  std::string out;
  for (int c = in.get(); c != DosTextReader::kEnd; c = in.get()) {
    out += static_cast<char>(c);
    const std::size_t n = out.size();
    if (c == '?' && n >= 2 && out[n - 2] == '?') {
      const int meaning = map_trigraph(in);
      if (meaning < 0) break;
      if (meaning > 0) {
        out.pop_back();
        out.back() = static_cast<char>(meaning);
      }
    }
  }
  return out;
}

// Blanks the bytes of `t` from `p` through the next line feed or up to the NUL, whichever
// comes first, and returns the position after them.
inline std::size_t blank_through_line_end(std::span<char> t, std::size_t p) {
  for (;;) {
    const char b = t[p];
    if (b == '\0') return p;
    t[p++] = ' ';
    if (b == '\n') return p;
  }
}

// Blanks comments, literals and line splices of `t` (terminated by its last byte, a NUL).
inline void blank_comments_and_literals(std::span<char> t, bool c_switch) {
  std::size_t p = 0;
  while (t[p] != '\0') {
    const char c = t[p];
    const char next = t[p + 1];
    if (c == '/' && next == '*') {
      t[p] = t[p + 1] = ' ';
      p += 2;
      for (;;) {
        if (t[p] == '\0') break;
        if (t[p] == '*' && t[p + 1] == '/') {
          t[p] = t[p + 1] = ' ';
          p += 2;
          break;
        }
        t[p++] = ' ';
      }
    } else if (c == '"' || c == '\'') {
      t[p++] = ' ';
      for (;;) {
        const char b = t[p];
        if (b == '\0') break;
        t[p++] = ' ';
        if (b == '\\' || is_shift_jis_lead(b)) {
          if (t[p] == '\0') break;
          t[p++] = ' ';
        } else if (b == c) {
          break;
        }
      }
    } else if (c == '\\' && next == '\n') {
      t[p] = t[p + 1] = ' ';
      p += 2;
    } else if (!c_switch && c == '/' && next == '/') {
      t[p] = t[p + 1] = ' ';
      p = blank_through_line_end(t, p + 2);
    } else {
      ++p;
    }
  }
}

// Folds punctuation and blanks preprocessor lines of `t`.
inline void fold_punctuation(std::span<char> t) {
  constexpr std::string_view kFoldSet = "!%&*+,-./:;<=>?[]^|~";
  std::size_t p = 0;
  while (t[p] != '\0') {
    const char c = t[p];
    if (c == '\t' || c == '\n') {
      t[p++] = ' ';
    } else if (c == '#') {
      t[p] = ' ';
      p = blank_through_line_end(t, p + 1);
    } else {
      if (kFoldSet.find(c) != std::string_view::npos) t[p] = ',';
      ++p;
    }
  }
}

inline std::size_t skip_spaces(std::span<const char> t, std::size_t p) {
  while (t[p] == ' ') ++p;
  return p;
}

inline std::size_t scan_token(std::span<const char> t, std::size_t p) {
  while (std::string_view(" (),{}").find(t[p]) == std::string_view::npos && t[p] != '\0') ++p;
  return p;
}

inline void blank_range(std::span<char> t, std::size_t start, std::size_t end) {
  for (std::size_t i = start; i < end; ++i) t[i] = ' ';
}

// Walks the parenthesis groups that follow the token at `token`, from the '(' at `open`,
// in two steps: first where the groups end, with nothing written, then what goes blank.
// The groups end at the first byte, other than '(' and ')', met while every '(' so far is
// closed, or at the NUL. Returns where the main loop goes on.
inline std::size_t consume_paren_groups(std::span<char> t, std::size_t token, std::size_t open) {
  const auto is_paren = [](char c) { return c == '(' || c == ')'; };
  int level = 0;
  std::size_t end = open;
  while (t[end] != '\0' && (is_paren(t[end]) || level != 0)) {
    if (t[end] == '(') ++level;
    if (t[end] == ')') --level;
    ++end;
  }
  if (t[end] == '\0') {  // the groups run to the end of the text: all of it goes
    blank_range(t, token, end);
    return end;
  }
  std::size_t after = end;
  while (t[after] == ' ') ++after;
  if (t[after] == ',') {  // a declaration: the token, its groups and the comma go
    blank_range(t, token, after + 1);
    return after + 1;
  }
  // The token stays; every byte that leaves at least one group open goes.
  level = 0;
  for (std::size_t q = open; q < end; ++q) {
    if (t[q] == '(') ++level;
    if (t[q] == ')') --level;
    if (level > 0) t[q] = ' ';
  }
  return open;
}

// Keeps only names before parameter lists, outermost braces and the calls inside them.
inline void filter_structure(std::span<char> t) {
  int depth = 0;
  std::size_t p = 0;
  while (t[p] != '\0') {
    const std::size_t start = skip_spaces(t, p);
    const std::size_t end = scan_token(t, start);
    p = skip_spaces(t, end);
    if (t[p] != '(') {
      blank_range(t, start, end);
    } else if (depth == 0) {
      p = consume_paren_groups(t, start, p);
    }
    switch (t[p]) {
      case '(':
      case ')':
      case ',':
        t[p++] = ' ';
        break;
      case '{':
        if (depth > 0) t[p] = ' ';
        ++p;
        ++depth;
        break;
      case '}':
        --depth;
        if (depth > 0) t[p] = ' ';
        ++p;
        break;
      default:
        break;
    }
  }
}

// Returns the intermediate-file lines for `t` as the structure filter left it.
inline std::string emit_names(std::span<const char> t) {
  constexpr std::string_view kKeywords[] = {
      "auto",   "break",  "case",     "char",   "const",    "continue", "default",  "do",
      "double", "else",   "enum",     "extern", "float",    "for",      "goto",     "if",
      "int",    "long",   "register", "return", "short",    "signed",   "sizeof",   "static",
      "struct", "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while"};
  std::string out;
  int depth = 0;
  std::size_t p = 0;
  while (t[p] != '\0') {
    const std::size_t start = skip_spaces(t, p);
    const std::size_t end = scan_token(t, start);
    p = skip_spaces(t, end);
    const char next = t[p];
    const std::string_view token(t.data() + start, end - start);
    if ((next == '{' || depth > 0) && !token.empty()) {
      bool keyword = false;
      for (const std::string_view k : kKeywords) keyword = keyword || k == token;
      if (!keyword) out += (next == '{' ? "*" : " ") + std::string(token) + "\n";
    }
    if (next == '{') {
      ++depth;
      ++p;
    } else if (next == '}') {
      --depth;
      ++p;
    }
  }
  return out;
}

}  // namespace corvane::reference
