#include "corvane_graph/reader/declarator.h"

#include <string_view>

#include "corvane_graph/reader/c_words.h"

namespace corvane::reader {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

using Tokens = std::span<const Token* const>;

[[nodiscard]] bool is(const Token* t, std::string_view text) {
  return t->kind == TokenKind::kPunctuator && t->text.size() == text.size() &&
         t->text[0] == text[0] && t->text == text;
}

[[nodiscard]] bool is_identifier(const Token* t) {
  return t->kind == TokenKind::kIdentifier;
}

// A name a function may have: an identifier and no reserved word.
[[nodiscard]] bool is_name(const Token* t) {
  return is_identifier(t) && !is_reserved_word(t->text);
}

// Returns the index of the ')' that closes the '(' at `open`, or kNone.
[[nodiscard]] std::size_t close_of(Tokens d, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < d.size(); ++i) {
    if (is(d[i], "(")) {
      ++depth;
    } else if (is(d[i], ")") && --depth == 0) {
      return i;
    }
  }
  return kNone;
}

// Returns true when the parentheses opening at `open` (closed at `close`) hold a non-empty
// list of bare names, the parameters of a K&R definition.
[[nodiscard]] bool is_identifier_list(Tokens d, std::size_t open, std::size_t close) {
  if (close == open + 1) return false;
  for (std::size_t i = open + 1; i < close; ++i) {
    const bool want_name = (i - open) % 2 == 1;
    if (want_name ? !is_name(d[i]) : !is(d[i], ",")) return false;
  }
  return (close - open) % 2 == 0;
}

// Returns true when d[from...] are annotations only: words, each with or without one group
// in parentheses, and no bare word followed by another word (`SEC("x") my_type f(void)`
// is a declaration with a macro before it, not annotations).
[[nodiscard]] bool is_annotation_tail(Tokens d, std::size_t from) {
  bool after_bare = false;
  for (std::size_t i = from; i < d.size();) {
    const Token* t = d[i];
    if (!is_identifier(t) || after_bare) return false;
    if (is_reserved_word(t->text) && !is_annotation_word(t->text)) return false;
    if (i + 1 < d.size() && is(d[i + 1], "(")) {
      // Annotations with arguments have reserved names (`__acquires(x)`); another name
      // with parentheses is the declarator after a macro (`__printf(3, 4) f(const char *)`).
      if (t->text[0] != '_' && !is_annotation_word(t->text)) return false;
      const std::size_t close = close_of(d, i + 1);
      if (close == kNone) return false;
      i = close + 1;
    } else {
      after_bare = true;
      ++i;
    }
  }
  return true;
}

// The parts of a function declarator found at one place of a declaration.
struct Candidate {
  std::size_t name = kNone;
  std::size_t params = kNone;  // the '(' of its parameter list
  std::size_t tail = kNone;    // the first token after the declarator
};

// Returns the function declarator that starts at d[i] (at depth 0), if one does.
[[nodiscard]] Candidate candidate_at(Tokens d, std::size_t i) {
  Candidate c;
  const std::size_t n = d.size();
  if (is_name(d[i]) && i + 1 < n && is(d[i + 1], "(")) {
    c.name = i;
    c.params = i + 1;
  } else if (is(d[i], "(") && i + 3 < n && is_name(d[i + 1]) && is(d[i + 2], ")") &&
             is(d[i + 3], "(")) {
    c.name = i + 1;
    c.params = i + 3;
  } else if (is(d[i], "(") && i + 1 < n && is(d[i + 1], "*")) {
    // A function returning a pointer to a function: `(*name(params))(params)`.
    std::size_t k = i + 2;
    while (k < n && is_identifier(d[k]) && is_annotation_word(d[k]->text)) ++k;
    if (k + 1 >= n || !is_name(d[k]) || !is(d[k + 1], "(")) return {};
    const std::size_t inner = close_of(d, k + 1);
    if (inner == kNone || inner + 2 >= n || !is(d[inner + 1], ")") || !is(d[inner + 2], "(")) {
      return {};
    }
    const std::size_t outer = close_of(d, inner + 2);
    if (outer == kNone) return {};
    c.name = k;
    c.params = k + 1;
    c.tail = outer + 1;
    return c;
  } else {
    return {};
  }
  const std::size_t close = close_of(d, c.params);
  if (close == kNone) return {};
  c.tail = close + 1;
  return c;
}

// Returns true when `static` is among the specifiers before d[name], in its own
// declaration (after any ';' kept for K&R declarations that were none).
[[nodiscard]] bool static_before(Tokens d, std::size_t name) {
  for (std::size_t i = name; i > 0; --i) {
    if (is(d[i - 1], ";")) return false;
    if (is_identifier(d[i - 1]) && d[i - 1]->text == "static") return true;
  }
  return false;
}

// Calls `visit(candidate)` for each declarator place at parenthesis depth 0, in order,
// until it returns true; returns that candidate, or one with no name.
template <typename Visit>
Candidate first_candidate(Tokens d, const Visit& visit) {
  int depth = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (depth == 0) {
      const Candidate c = candidate_at(d, i);
      if (c.name != kNone && visit(c)) return c;
    }
    if (is(d[i], "(") || is(d[i], "[")) {
      ++depth;
    } else if ((is(d[i], ")") || is(d[i], "]")) && depth > 0) {
      --depth;
    }
  }
  return {};
}

[[nodiscard]] std::optional<Declarator> find_in(Tokens d) {
  const Candidate found = first_candidate(d, [&](const Candidate& c) {
    if (c.tail == d.size() || is_annotation_tail(d, c.tail)) return true;
    // K&R: `f(a, b) int a; char *b;`.
    return is_identifier_list(d, c.params, c.tail - 1) && is_identifier(d[c.tail]) &&
           is(d.back(), ";");
  });
  if (found.name == kNone) return std::nullopt;
  return Declarator{found.name, static_before(d, found.name)};
}

}  // namespace

std::optional<Declarator> function_declarator(Tokens declaration) {
  if (const auto found = find_in(declaration)) return found;
  // A ';' kept for K&R declarations that were none: the declaration is what follows it.
  for (std::size_t i = declaration.size(); i > 0; --i) {
    if (is(declaration[i - 1], ";")) {
      if (auto found = find_in(declaration.subspan(i))) {
        found->name += i;
        return found;
      }
      break;
    }
  }
  return std::nullopt;
}

std::optional<DefinerCall> definer_call(Tokens declaration, std::span<const Definer> definers) {
  const Tokens d = declaration;
  if (definers.empty() || d.size() < 4 || !is(d.back(), ")")) return std::nullopt;
  std::size_t open = kNone;
  int depth = 0;
  for (std::size_t i = d.size(); i > 0; --i) {
    if (is(d[i - 1], ")")) {
      ++depth;
    } else if (is(d[i - 1], "(") && --depth == 0) {
      open = i - 1;
      break;
    }
  }
  if (open == kNone || open == 0 || !is_identifier(d[open - 1]) || !is_identifier(d[open + 1]) ||
      !(is(d[open + 2], ",") || is(d[open + 2], ")"))) {
    return std::nullopt;
  }
  for (std::size_t k = definers.size(); k > 0; --k) {
    if (definers[k - 1].macro == d[open - 1]->text) {
      return DefinerCall{open - 1, open + 1, k - 1, static_before(d, open - 1)};
    }
  }
  return std::nullopt;
}

bool continues_kr_definition(Tokens declaration) {
  const Tokens d = declaration;
  std::size_t piece = 0;  // the start of the declaration the ';' ends
  for (std::size_t i = d.size(); i > 0; --i) {
    if (is(d[i - 1], ";")) {
      piece = i;
      break;
    }
  }
  const Candidate found = first_candidate(d, [&](const Candidate& c) {
    if (c.tail >= d.size() || !is_identifier(d[c.tail])) return false;
    if (!is_identifier_list(d, c.params, c.tail - 1)) return false;
    // The declaration names one of the parameters.
    const std::size_t from = piece > c.tail ? piece : c.tail;
    for (std::size_t i = from; i < d.size(); ++i) {
      if (!is_identifier(d[i])) continue;
      for (std::size_t p = c.params + 1; p < c.tail - 1; p += 2) {
        if (d[p]->text == d[i]->text) return true;
      }
    }
    return false;
  });
  return found.name != kNone;
}

}  // namespace corvane::reader
