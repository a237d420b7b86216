// Test helpers: C-like text cut into reader tokens without the real lexer, and a compact
// rendering of preprocessed tokens.
#pragma once

#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/reader/token.h"

namespace corvane::testing {

// Returns the tokens of `text` (which must outlive them): words of letters, digits and '_',
// literals in quotes, punctuators of up to three bytes; a '#' first on a line starts a
// directive that the end of the line closes.
inline std::vector<reader::Token> tiny_tokens(std::string_view text) {
  using reader::Token;
  using reader::TokenKind;
  static constexpr std::string_view kLong[] = {
      "...", "<<=", ">>=", "##", "<<", ">>", "<=", ">=", "==", "!=", "&&",
      "||",  "->",  "++",  "--", "+=", "-=", "*=", "/=", "|=", "&="};
  std::vector<Token> tokens;
  std::uint32_t line = 1;
  std::size_t line_begin = 0;
  bool first = true;
  bool space = false;
  bool directive = false;
  std::size_t i = 0;
  const auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  while (i <= text.size()) {
    if (i == text.size() || text[i] == '\n') {
      if (directive) {
        Token end;
        end.kind = TokenKind::kDirectiveEnd;
        end.line = line;
        tokens.push_back(end);
      }
      if (i == text.size()) break;
      directive = false;
      first = true;
      space = false;
      ++line;
      line_begin = ++i;
      continue;
    }
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      space = true;
      ++i;
      continue;
    }
    Token token;
    std::size_t end = i + 1;
    if (word(c)) {
      while (end < text.size() && word(text[end])) ++end;
      token.kind = std::isdigit(static_cast<unsigned char>(c)) != 0 ? TokenKind::kNumber
                                                                    : TokenKind::kIdentifier;
    } else if (c == '"' || c == '\'') {
      while (end < text.size() && text[end] != c && text[end] != '\n') ++end;
      if (end < text.size() && text[end] == c) ++end;
      token.kind = c == '"' ? TokenKind::kString : TokenKind::kCharacter;
    } else {
      token.kind = TokenKind::kPunctuator;
      for (const std::string_view op : kLong) {
        if (text.substr(i, op.size()) == op) {
          end = i + op.size();
          break;
        }
      }
    }
    token.text = text.substr(i, end - i);
    token.line = line;
    token.column = static_cast<std::uint32_t>(i - line_begin + 1);
    token.line_start = first;
    token.space_before = space;
    if (first && token.text == "#") {
      token.kind = TokenKind::kDirective;
      directive = true;
    }
    tokens.push_back(token);
    first = false;
    space = false;
    i = end;
  }
  return tokens;
}

// Returns the spellings of `tokens` joined by blanks, branch markers written [ | ].
inline std::string spelled(std::span<const reader::Token> tokens) {
  std::string out;
  for (const reader::Token& token : tokens) {
    if (!out.empty()) out += ' ';
    switch (token.kind) {
      case reader::TokenKind::kBranchBegin:
        out += '[';
        break;
      case reader::TokenKind::kBranchNext:
        out += '|';
        break;
      case reader::TokenKind::kBranchEnd:
        out += ']';
        break;
      default:
        out += token.text;
    }
  }
  return out;
}

}  // namespace corvane::testing
