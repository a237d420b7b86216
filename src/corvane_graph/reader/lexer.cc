#include "corvane_graph/reader/lexer.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace corvane::reader {
namespace {

[[nodiscard]] constexpr bool is_identifier_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

[[nodiscard]] constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

[[nodiscard]] constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The punctuators of more than one byte, longest first within each first byte.
constexpr std::string_view kLongPunctuators[] = {
    "...", "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
    "&&",  "||",  "*=",  "/=", "%=", "+=", "-=", "&=", "^=", "|=", "##",
};

// One pass over the text. `at_` never rests on a backslash-newline: every move past a byte
// also moves past the splices after it, counting their lines.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) { out_.tokens.reserve(text.size() / 5 + 16); }

  Lexed run() {
    skip_splices();
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        end_line();
        continue;
      }
      if (is_blank(c)) {
        space_ = true;
        advance();
        continue;
      }
      if (c == '/' && peek(1) == '*') {
        block_comment();
        continue;
      }
      if (c == '/' && peek(1) == '/') {
        line_comment();
        continue;
      }
      token();
    }
    if (in_directive_) close_directive();
    return std::move(out_);
  }

 private:
  // Moves past any splices at `at_`.
  void skip_splices() {
    while (at_ + 1 < text_.size() && text_[at_] == '\\' && text_[at_ + 1] == '\n') {
      at_ += 2;
      ++line_;
      line_begin_ = at_;
      spliced_ = true;
    }
  }

  void advance() {
    ++at_;
    skip_splices();
  }

  // Returns the byte `ahead` bytes of text past `at_`, splices skipped, or '\0' past the end.
  [[nodiscard]] char peek(std::size_t ahead) const {
    std::size_t at = at_;
    for (;;) {
      while (at + 1 < text_.size() && text_[at] == '\\' && text_[at + 1] == '\n') at += 2;
      if (at >= text_.size()) return '\0';
      if (ahead == 0) return text_[at];
      --ahead;
      ++at;
    }
  }

  [[nodiscard]] bool at_end() const { return at_ >= text_.size(); }
  [[nodiscard]] char current() const { return at_end() ? '\0' : text_[at_]; }

  void end_line() {
    if (in_directive_) close_directive();
    ++at_;
    ++line_;
    line_begin_ = at_;
    skip_splices();
    line_start_ = true;
    space_ = false;
  }

  void close_directive() {
    Token end;
    end.kind = TokenKind::kDirectiveEnd;
    end.text = text_.substr(at_ < text_.size() ? at_ : text_.size(), 0);
    end.line = line_;
    end.column = column();
    out_.tokens.push_back(end);
    in_directive_ = false;
    expect_header_ = false;
  }

  void block_comment() {
    advance();
    advance();
    while (!at_end()) {
      const char c = text_[at_];
      if (c == '*' && peek(1) == '/') {
        advance();
        advance();
        break;
      }
      if (c == '\n') {
        // A directive goes on past a comment's line feeds; other code starts a new line.
        ++at_;
        ++line_;
        line_begin_ = at_;
        skip_splices();
        if (!in_directive_) line_start_ = true;
        continue;
      }
      advance();
    }
    space_ = true;
  }

  void line_comment() {
    while (!at_end() && text_[at_] != '\n') advance();
    space_ = true;
  }

  [[nodiscard]] std::uint32_t column() const {
    return static_cast<std::uint32_t>(at_ - line_begin_ + 1);
  }

  void token() {
    const std::size_t start = at_;
    Token t;
    t.line = line_;
    t.column = column();
    t.line_start = line_start_;
    t.space_before = space_;
    spliced_ = false;
    const char c = text_[at_];
    const auto u = static_cast<unsigned char>(c);
    bool directive_name = false;
    if (expect_header_ && c == '<') {
      t.kind = TokenKind::kString;
      advance();
      while (!at_end() && text_[at_] != '\n' && text_[at_] != '>') advance();
      if (current() == '>') advance();
    } else if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
      t.kind = TokenKind::kNumber;
      number();
    } else if (is_identifier_byte(u)) {
      identifier(t);
      directive_name = in_directive_ && out_.tokens.back().kind == TokenKind::kDirective;
    } else if (c == '"' || c == '\'') {
      t.kind = c == '"' ? TokenKind::kString : TokenKind::kCharacter;
      literal(c);
    } else if (c == '#' && line_start_ && !in_directive_) {
      t.kind = TokenKind::kDirective;
      in_directive_ = true;
      advance();
    } else if (std::string_view("{}[]()<>;:,.?~!%^&*-+=|/#").find(c) != std::string_view::npos) {
      t.kind = TokenKind::kPunctuator;
      punctuator();
    } else {
      t.kind = TokenKind::kOther;
      advance();
    }
    t.text = spelling(start);
    expect_header_ =
        directive_name && (t.text == "include" || t.text == "include_next" || t.text == "import");
    out_.tokens.push_back(t);
    line_start_ = false;
    space_ = false;
  }

  // Returns the text from `start` to `at_`, copied without its splices when it has any.
  [[nodiscard]] std::string_view spelling(std::size_t start) {
    const std::string_view raw = text_.substr(start, at_ - start);
    if (!spliced_) return raw;
    std::string joined;
    joined.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') {
        ++i;
        continue;
      }
      joined.push_back(raw[i]);
    }
    // Splices after the token's last byte were taken with it; they are gone from `joined`.
    return out_.spliced.emplace_back(std::move(joined));
  }

  // A pp-number: digits, letters, '.', and a sign after an exponent's e or p.
  void number() {
    char last = '\0';
    for (;;) {
      const char c = current();
      if (c == '+' || c == '-') {
        if (last != 'e' && last != 'E' && last != 'p' && last != 'P') return;
        last = c;
        advance();
      } else if (is_identifier_byte(static_cast<unsigned char>(c)) || c == '.') {
        last = c;
        advance();
      } else {
        return;
      }
    }
  }

  void identifier(Token& t) {
    const std::size_t start = at_;
    t.kind = TokenKind::kIdentifier;
    while (!at_end() && is_identifier_byte(static_cast<unsigned char>(text_[at_]))) advance();
    const char next = current();
    if (next != '"' && next != '\'') return;
    // A literal's prefix: L, u, U or u8.
    const std::string_view prefix =
        spliced_ ? std::string_view() : text_.substr(start, at_ - start);
    if (prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8") {
      t.kind = next == '"' ? TokenKind::kString : TokenKind::kCharacter;
      literal(next);
    }
  }

  void literal(char quote) {
    advance();
    while (!at_end()) {
      const char c = text_[at_];
      if (c == '\n') return;  // unclosed: ends with its line
      if (c == quote) {
        advance();
        return;
      }
      if (c == '\\') {
        advance();
        if (!at_end() && text_[at_] != '\n') advance();
        continue;
      }
      advance();
    }
  }

  void punctuator() {
    const char c = text_[at_];
    for (const std::string_view p : kLongPunctuators) {
      if (p[0] != c || peek(1) != p[1]) continue;
      if (p.size() == 3 && peek(2) != p[2]) continue;
      for (std::size_t i = 0; i < p.size(); ++i) advance();
      return;
    }
    advance();
  }

  std::string_view text_;
  Lexed out_;
  std::size_t at_ = 0;
  std::size_t line_begin_ = 0;
  std::uint32_t line_ = 1;
  bool line_start_ = true;
  bool space_ = false;
  bool spliced_ = false;
  bool in_directive_ = false;
  bool expect_header_ = false;
};

}  // namespace

Lexed lex(std::string_view text) {
  return Lexer(text).run();
}

}  // namespace corvane::reader
