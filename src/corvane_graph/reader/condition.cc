#include "corvane_graph/reader/condition.h"

#include <cctype>
#include <string_view>

namespace corvane::reader {

namespace {

constexpr int kDeepest = 256;

struct Value {
  std::uint64_t bits = 0;
  bool known = true;
  bool is_unsigned = false;
};

Value unknown_value() {
  Value value;
  value.known = false;
  return value;
}

Value of(bool truth) {
  return Value{truth ? 1U : 0U, true, false};
}

int precedence(std::string_view op) {
  if (op == "*" || op == "/" || op == "%") return 10;
  if (op == "+" || op == "-") return 9;
  if (op == "<<" || op == ">>") return 8;
  if (op == "<" || op == "<=" || op == ">" || op == ">=") return 7;
  if (op == "==" || op == "!=") return 6;
  if (op == "&") return 5;
  if (op == "^") return 4;
  if (op == "|") return 3;
  if (op == "&&") return 2;
  if (op == "||") return 1;
  return 0;
}

bool zero(const Value& value) {
  return value.known && value.bits == 0;
}

// The value of a number, unknown for a floating one or a malformed one.
Value number(std::string_view text) {
  Value value;
  while (!text.empty() &&
         (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
    if (text.back() == 'u' || text.back() == 'U') value.is_unsigned = true;
    text.remove_suffix(1);
  }
  unsigned base = 10;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  if (text.empty()) return unknown_value();
  for (const char c : text) {
    if (c == '\'') continue;
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    } else {
      return unknown_value();
    }
    if (digit >= base) return unknown_value();
    value.bits = value.bits * base + digit;
  }
  return value;
}

// The value of a one-character constant; unknown for any other.
Value character(std::string_view text) {
  const std::size_t open = text.find('\'');
  if (open == std::string_view::npos || text.size() < open + 3 || text.back() != '\'') {
    return unknown_value();
  }
  std::string_view body = text.substr(open + 1, text.size() - open - 2);
  if (body.size() == 1) return Value{static_cast<unsigned char>(body[0]), true, false};
  if (body.empty() || body[0] != '\\') return unknown_value();
  body.remove_prefix(1);
  switch (body[0]) {
    case 'n':
      return body.size() == 1 ? Value{'\n', true, false} : unknown_value();
    case 't':
      return body.size() == 1 ? Value{'\t', true, false} : unknown_value();
    case 'r':
      return body.size() == 1 ? Value{'\r', true, false} : unknown_value();
    case 'a':
      return body.size() == 1 ? Value{'\a', true, false} : unknown_value();
    case 'b':
      return body.size() == 1 ? Value{'\b', true, false} : unknown_value();
    case 'f':
      return body.size() == 1 ? Value{'\f', true, false} : unknown_value();
    case 'v':
      return body.size() == 1 ? Value{'\v', true, false} : unknown_value();
    case '\\':
    case '\'':
    case '"':
    case '?':
      return body.size() == 1 ? Value{static_cast<unsigned char>(body[0]), true, false}
                              : unknown_value();
    case 'x': {
      Value value = number(std::string("0x").append(body.substr(1)));
      value.bits &= 0xFF;
      return value;
    }
    default:
      break;
  }
  Value value;
  for (const char c : body) {
    if (c < '0' || c > '7') return unknown_value();
    value.bits = value.bits * 8 + static_cast<unsigned>(c - '0');
  }
  value.bits &= 0xFF;
  return value;
}

class Evaluator {
 public:
  explicit Evaluator(std::span<const Item> items) : items_(items) {}

  Truth run() {
    if (items_.empty()) return Truth::kUnknown;
    const Value value = conditional();
    if (error_ || position_ != items_.size() || !value.known) return Truth::kUnknown;
    return value.bits != 0 ? Truth::kTrue : Truth::kFalse;
  }

 private:
  [[nodiscard]] const Item* current() const {
    return position_ < items_.size() ? &items_[position_] : nullptr;
  }
  [[nodiscard]] bool at(std::string_view op) const {
    const Item* item = current();
    return item != nullptr && item->token.kind == TokenKind::kPunctuator && item->token.text == op;
  }

  Value conditional() {
    if (++depth_ > kDeepest) {
      error_ = true;
      return unknown_value();
    }
    Value test = binary(1);
    if (at("?")) {
      ++position_;
      const Value then = conditional();
      if (!at(":")) error_ = true;
      ++position_;
      const Value otherwise = conditional();
      if (test.known) {
        test = test.bits != 0 ? then : otherwise;
      } else if (then.known && otherwise.known && then.bits == otherwise.bits) {
        test = then;
      } else {
        test = unknown_value();
      }
    }
    --depth_;
    return test;
  }

  Value binary(int lowest) {
    Value left = unary();
    while (!error_) {
      const Item* item = current();
      if (item == nullptr || item->token.kind != TokenKind::kPunctuator) break;
      const int level = precedence(item->token.text);
      if (level < lowest || level == 0) break;
      const std::string_view op = item->token.text;
      ++position_;
      const Value right = binary(level + 1);
      left = apply(op, left, right);
    }
    return left;
  }

  static Value apply(std::string_view op, const Value& left, const Value& right) {
    if (op == "&&") {
      if (zero(left) || zero(right)) return of(false);
      if (left.known && right.known) return of(true);
      return unknown_value();
    }
    if (op == "||") {
      if ((left.known && left.bits != 0) || (right.known && right.bits != 0)) return of(true);
      if (left.known && right.known) return of(false);
      return unknown_value();
    }
    if ((op == "*" || op == "&") && (zero(left) || zero(right))) return of(false);
    if (!left.known || !right.known) return unknown_value();
    const bool is_unsigned = left.is_unsigned || right.is_unsigned;
    const std::uint64_t a = left.bits;
    const std::uint64_t b = right.bits;
    const auto sa = static_cast<std::int64_t>(a);
    const auto sb = static_cast<std::int64_t>(b);
    Value result;
    result.is_unsigned = is_unsigned;
    if (op == "*") {
      result.bits = a * b;
    } else if (op == "/" || op == "%") {
      if (b == 0 || (!is_unsigned && sb == -1 && sa == INT64_MIN)) return unknown_value();
      if (is_unsigned) {
        result.bits = op == "/" ? a / b : a % b;
      } else {
        result.bits = static_cast<std::uint64_t>(op == "/" ? sa / sb : sa % sb);
      }
    } else if (op == "+") {
      result.bits = a + b;
    } else if (op == "-") {
      result.bits = a - b;
    } else if (op == "<<" || op == ">>") {
      if (b >= 64) return unknown_value();
      if (op == "<<") {
        result.bits = a << b;
      } else {
        result.bits = is_unsigned ? a >> b : static_cast<std::uint64_t>(sa >> sb);
      }
      result.is_unsigned = left.is_unsigned;
    } else if (op == "&") {
      result.bits = a & b;
    } else if (op == "^") {
      result.bits = a ^ b;
    } else if (op == "|") {
      result.bits = a | b;
    } else {
      bool truth = false;
      if (op == "==") {
        truth = a == b;
      } else if (op == "!=") {
        truth = a != b;
      } else if (op == "<") {
        truth = is_unsigned ? a < b : sa < sb;
      } else if (op == "<=") {
        truth = is_unsigned ? a <= b : sa <= sb;
      } else if (op == ">") {
        truth = is_unsigned ? a > b : sa > sb;
      } else {
        truth = is_unsigned ? a >= b : sa >= sb;
      }
      return of(truth);
    }
    return result;
  }

  Value unary() {
    if (++depth_ > kDeepest) {
      error_ = true;
      return unknown_value();
    }
    Value value;
    if (at("!") || at("~") || at("-") || at("+")) {
      const std::string_view op = current()->token.text;
      ++position_;
      value = unary();
      if (op == "!") {
        value = value.known ? of(value.bits == 0) : value;
      } else if (op == "~") {
        value.bits = ~value.bits;
      } else if (op == "-") {
        value.bits = 0 - value.bits;
      }
    } else if (at("(")) {
      ++position_;
      value = conditional();
      if (!at(")")) error_ = true;
      ++position_;
    } else {
      value = primary();
    }
    --depth_;
    return value;
  }

  Value primary() {
    const Item* item = current();
    if (item == nullptr) {
      error_ = true;
      return unknown_value();
    }
    ++position_;
    if (item->unknown) return unknown_value();
    switch (item->token.kind) {
      case TokenKind::kNumber:
        return number(item->token.text);
      case TokenKind::kCharacter:
        return character(item->token.text);
      case TokenKind::kIdentifier:
        return Value{};  // known to be no macro: 0, as C has it
      default:
        error_ = true;
        return unknown_value();
    }
  }

  std::span<const Item> items_;
  std::size_t position_ = 0;
  int depth_ = 0;
  bool error_ = false;
};

}  // namespace

Truth evaluate(std::span<const Item> items) {
  return Evaluator(items).run();
}

}  // namespace corvane::reader
