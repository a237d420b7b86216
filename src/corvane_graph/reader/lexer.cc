#include "corvane_graph/reader/lexer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace corvane::reader {
namespace {

// What a byte can start or continue.
enum ByteClass : std::uint8_t { kNone, kIdentifier, kDigit, kBlank, kPunctuator };

// Built at compile time, so classifying a byte is one table read. Bytes that no loop sets stay
// kNone: the line feed, which `run` handles itself, but also quotes and the backslash, which
// `token` must compare by value.
constexpr std::array<ByteClass, 256> kClasses = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80) {
      table[static_cast<std::size_t>(c)] = kIdentifier;
    }
  }
  for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = kDigit;
  for (const char c : std::string_view(" \t\v\f\r")) table[static_cast<unsigned char>(c)] = kBlank;
  for (const char c : std::string_view("{}[]()<>;:,.?~!%^&*-+=|/#")) {
    table[static_cast<unsigned char>(c)] = kPunctuator;
  }
  return table;
}();

[[nodiscard]] constexpr ByteClass class_of(char c) {
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise become a
  // negative index.
  return kClasses[static_cast<unsigned char>(c)];
}

// Letters, digits, '_', '$' and the bytes of multibyte characters.
[[nodiscard]] constexpr bool is_identifier_byte(char c) {
  const ByteClass k = class_of(c);
  return k == kIdentifier || k == kDigit;
}

[[nodiscard]] constexpr bool is_digit(char c) {
  return class_of(c) == kDigit;
}

// One pass over the text. `at_` never rests on a backslash-newline: every move past a byte
// also moves past the splices after it, counting their lines.
class Lexer {
 public:
  // The tokens grow as they come: what a text holds, not its size, tells how many there are
  // (200 MB of comments hold none).
  explicit Lexer(std::string_view text) : text_(text) {}

  Lexed run() {
    skip_splices();
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        end_line();
        continue;
      }
      if (class_of(c) == kBlank) {
        space_ = true;
        // A plain step is enough inside the run: a backslash is not kBlank, so a splice stops the
        // inner loop and is skipped once after it.
        ++at_;
        while (at_ < text_.size() && class_of(text_[at_]) == kBlank) ++at_;
        skip_splices();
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
    // A text whose last line has no line feed never reaches `end_line` for it, so a directive
    // still open is closed here.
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
      // Also set by splices between tokens; `token` clears it at its start, so there it tells of
      // splices in or right after that token.
      spliced_ = true;
    }
  }

  void advance() {
    ++at_;
    skip_splices();
  }

  // Returns the byte `ahead` bytes of text past `at_`, splices skipped, or '\0' past the end.
  [[nodiscard]] char peek(std::size_t ahead) const {
    // The common case: with no backslash next, no splice can lie between, so the next byte is the
    // answer.
    if (ahead == 1 && at_ + 1 < text_.size() && text_[at_ + 1] != '\\') return text_[at_ + 1];
    // The slow way steps over splices without moving `at_` or counting lines. For '/', backslash,
    // line feed, '*', peek(1) goes from index 0 to 1, skips to 3 and returns '*'.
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
    // Closing comes before the move, so the end token gets the line and column of the line feed
    // itself.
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
    advance();  // the '/' and the '*', perhaps with splices between
    const std::size_t size = text_.size();
    // Scans raw bytes with its own index and counts line feeds itself, those of splices included.
    // `advance` would count them a second time, so it is called only once the closing pair is
    // found.
    for (std::size_t at = at_; at < size; ++at) {
      const char c = text_[at];
      if (c == '\n') {
        // A directive goes on past a comment's line feeds; other code starts a new line.
        ++line_;
        line_begin_ = at + 1;
        if (!in_directive_) line_start_ = true;
      } else if (c == '*') {
        // `peek` reads from `at_`, so `at_` is brought to the star first; a splice between '*' and
        // '/' is then seen through.
        at_ = at;
        if (peek(1) == '/') {
          advance();
          advance();
          space_ = true;
          return;
        }
      }
    }
    at_ = size;
    space_ = true;
  }

  // A comment to the end of the line, which a splice takes on to the next.
  void line_comment() {
    for (;;) {
      const std::size_t feed = text_.find('\n', at_);
      if (feed == std::string_view::npos) {
        at_ = text_.size();
        break;
      }
      at_ = feed;
      // There is a byte before `feed` to read, since the comment's slashes come first. Without a
      // backslash there, `at_` stays on the line feed, so that `run` ends the line and closes an
      // open directive.
      if (text_[feed - 1] != '\\') break;
      ++at_;
      ++line_;
      line_begin_ = at_;
    }
    space_ = true;
  }

  // Counts bytes, from 1, since the last line feed on disk, so a two-byte character moves the next
  // column by two.
  [[nodiscard]] std::uint32_t column() const {
    return static_cast<std::uint32_t>(at_ - line_begin_ + 1);
  }

  // Position and flags are taken before any byte is consumed, since a token may run over a splice
  // and change `line_`. The order of the tests matters: a header's '<' and the '.' of ".5" would
  // otherwise be punctuators.
  void token() {
    const std::size_t start = at_;
    Token t;
    t.line = line_;
    t.column = column();
    t.line_start = line_start_;
    t.space_before = space_;
    spliced_ = false;
    const char c = text_[at_];
    bool directive_name = false;
    if (expect_header_ && c == '<') {
      t.kind = TokenKind::kString;
      advance();
      while (!at_end() && text_[at_] != '\n' && text_[at_] != '>') advance();
      if (current() == '>') advance();
    } else if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
      t.kind = TokenKind::kNumber;
      number();
    } else if (class_of(c) == kIdentifier) {
      identifier(t);
      // The current token is not yet pushed, so `back()` is the one before it: a name counts as
      // the directive's only right after the '#'.
      directive_name = in_directive_ && out_.tokens.back().kind == TokenKind::kDirective;
    } else if (c == '"' || c == '\'') {
      t.kind = c == '"' ? TokenKind::kString : TokenKind::kCharacter;
      literal(c);
    } else if (c == '#' && line_start_ && !in_directive_) {
      t.kind = TokenKind::kDirective;
      in_directive_ = true;
      advance();
    } else if (class_of(c) == kPunctuator) {
      t.kind = TokenKind::kPunctuator;
      punctuator();
    } else {
      t.kind = TokenKind::kOther;
      advance();
    }
    t.text = spelling(start);
    // Compared after `spelling`, so a name split by a splice still matches. Any other token turns
    // the flag off, while blanks and comments leave it as it is.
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
    // The byte before decides whether a sign belongs: "1e+-2" takes '+' after 'e', then stops at
    // '-' because `last` is '+', giving "1e+", "-" and "2". At the end `current` gives '\0', which
    // stops the loop.
    char last = '\0';
    for (;;) {
      const char c = current();
      if (c == '+' || c == '-') {
        if (last != 'e' && last != 'E' && last != 'p' && last != 'P') return;
        last = c;
        advance();
      } else if (is_identifier_byte(c) || c == '.') {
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
    for (;;) {
      while (at_ < text_.size() && is_identifier_byte(text_[at_])) ++at_;
      if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != '\n') break;
      skip_splices();
    }
    const char next = current();
    if (next != '"' && next != '\'') return;
    // A literal's prefix: L, u, U or u8.
    const std::string_view prefix =
        spliced_ ? std::string_view() : text_.substr(start, at_ - start);
    // The quote must follow directly, so u8"v" becomes one string token, while Lx"v" stays an
    // identifier followed by a string.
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
        // The byte after a backslash is taken unseen, so \" does not close the literal. A line
        // feed is left alone, since `run` has to count it.
        if (!at_end() && text_[at_] != '\n') advance();
        continue;
      }
      advance();
    }
  }

  // Takes the longest operator that fits: "<<=" is one token, but ".." is two, since '.' joins
  // only as "...".
  void punctuator() {
    const char c = text_[at_];
    const char next = peek(1);
    std::size_t length = 1;
    switch (c) {
      case '.':
        if (next == '.' && peek(2) == '.') length = 3;
        break;
      case '<':
      case '>':
        if (next == c) {
          length = peek(2) == '=' ? 3 : 2;
        } else if (next == '=') {
          length = 2;
        }
        break;
      case '-':
        if (next == '>' || next == '-' || next == '=') length = 2;
        break;
      case '+':
      case '&':
      case '|':
        if (next == c || next == '=') length = 2;
        break;
      case '=':
      case '!':
      case '*':
      case '/':
      case '%':
      case '^':
        if (next == '=') length = 2;
        break;
      case '#':
        if (next == '#') length = 2;
        break;
      default:
        break;
    }
    // Stepping byte by byte rather than adding `length` passes splices inside the operator, as in
    // '+', backslash, line feed, '='.
    for (std::size_t i = 0; i < length; ++i) advance();
  }

  std::string_view text_;
  Lexed out_;
  std::size_t at_ = 0;
  // Index of the first byte of the current line on disk; it must change together with `line_`, or
  // columns go wrong.
  std::size_t line_begin_ = 0;
  std::uint32_t line_ = 1;
  // True until a token is made on the line; a splice does not set it again.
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
