#include "corvane_graph/reader/file_macros.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

namespace corvane::reader {

namespace {

bool is(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kPunctuator && token.text == text;
}

// Fills `parameter_of`: which parameter each replacement token names.
void index_parameters(MacroDraft& definition) {
  definition.parameter_of.assign(definition.replacement.size(), -1);
  if (!definition.function_like) return;
  for (std::size_t i = 0; i < definition.replacement.size(); ++i) {
    const Token& token = definition.replacement[i];
    if (token.kind != TokenKind::kIdentifier) continue;
    if (definition.variadic && !definition.named_variadic && token.text == "__VA_ARGS__") {
      definition.parameter_of[i] = static_cast<std::int32_t>(definition.parameters.size());
      continue;
    }
    for (std::size_t p = 0; p < definition.parameters.size(); ++p) {
      if (definition.parameters[p] == token.text) {
        definition.parameter_of[i] = static_cast<std::int32_t>(p);
        break;
      }
    }
  }
}

}  // namespace

std::optional<Needs> plain_needs(std::string_view word, std::span<const Token> rest) {
  if (word == "ifdef" || word == "ifndef") {
    if (rest.empty() || rest[0].kind != TokenKind::kIdentifier) return std::nullopt;
    return Needs{{std::string(rest[0].text), word == "ifdef"}};
  }
  Needs needs;
  std::size_t i = 0;
  while (true) {
    bool wanted = true;
    if (i < rest.size() && is(rest[i], "!")) {
      wanted = false;
      ++i;
    }
    if (i >= rest.size() || rest[i].kind != TokenKind::kIdentifier || rest[i].text != "defined") {
      return std::nullopt;
    }
    ++i;
    const bool parenthesized = i < rest.size() && is(rest[i], "(");
    if (parenthesized) ++i;
    if (i >= rest.size() || rest[i].kind != TokenKind::kIdentifier) return std::nullopt;
    needs.emplace_back(std::string(rest[i].text), wanted);
    ++i;
    if (parenthesized) {
      if (i >= rest.size() || !is(rest[i], ")")) return std::nullopt;
      ++i;
    }
    if (i == rest.size()) return needs;
    if (!is(rest[i], "&&")) return std::nullopt;
    ++i;
  }
}

namespace {

// Returns true when the directive line after `end` (a directive's end in `tokens`) is
// `#define name`: with an #ifndef of `name` before it, an include guard or a default value,
// which holds wherever it is read.
bool defines_next(std::span<const Token> tokens, std::size_t end, std::string_view name) {
  std::size_t next = end;
  while (next < tokens.size() && tokens[next].kind != TokenKind::kDirective) {
    if (tokens[next].kind != TokenKind::kDirectiveEnd) return false;
    ++next;
  }
  return next + 2 < tokens.size() && tokens[next + 1].text == "define" &&
         tokens[next + 2].text == name;
}

// Returns true when `tokens[at]` (outside a directive) names a function declared or defined
// there: an identifier with `(` after it and a type's last word or `*` before it
// (`void f(`, `char *f(`), not a call (`{ f(`, `return f(`).
bool declares_function(std::span<const Token> tokens, std::size_t at) {
  const Token& token = tokens[at];
  if (token.kind != TokenKind::kIdentifier || at == 0 || at + 1 >= tokens.size() ||
      !is(tokens[at + 1], "(")) {
    return false;
  }
  const Token& before = tokens[at - 1];
  if (is(before, "*")) return true;
  constexpr std::string_view kNotTypes[] = {"return", "else", "do", "case", "sizeof", "goto"};
  return before.kind == TokenKind::kIdentifier &&
         std::find(std::begin(kNotTypes), std::end(kNotTypes), before.text) == std::end(kNotTypes);
}

}  // namespace

MacroDraft read_definition(std::span<const Token> tokens, std::uint32_t file) {
  MacroDraft definition;
  definition.file = file;
  if (tokens.empty() || tokens[0].kind != TokenKind::kIdentifier) return definition;
  definition.name = std::string(tokens[0].text);
  definition.line = tokens[0].line;
  std::size_t i = 1;
  if (i < tokens.size() && is(tokens[i], "(") && !tokens[i].space_before) {
    definition.function_like = true;
    ++i;
    while (i < tokens.size() && !is(tokens[i], ")")) {
      const Token& token = tokens[i];
      if (is(token, "...")) {
        definition.variadic = true;
      } else if (token.kind == TokenKind::kIdentifier) {
        definition.parameters.emplace_back(token.text);
        if (i + 1 < tokens.size() && is(tokens[i + 1], "...")) {
          definition.variadic = true;
          definition.named_variadic = true;
          ++i;
        }
      }
      ++i;
    }
    if (i < tokens.size()) ++i;  // the ')'
  }
  definition.replacement.assign(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
  for (Token& token : definition.replacement) {
    token.macro = kNoMacro;
    token.conditional = false;
  }
  index_parameters(definition);
  return definition;
}

namespace {

Token made(std::string_view text, TokenKind kind = TokenKind::kPunctuator) {
  Token token;
  token.text = text;
  token.kind = kind;
  return token;
}

// Returns the condition of a branch opened by `word` with `rest` after it, as an #if
// expression.
std::vector<Token> condition_of(std::string_view word, std::span<const Token> rest) {
  std::vector<Token> condition;
  if (word == "ifndef") condition.push_back(made("!"));
  if (word == "ifdef" || word == "ifndef") {
    condition.push_back(made("defined", TokenKind::kIdentifier));
    if (!rest.empty()) condition.push_back(rest[0]);
    return condition;
  }
  condition.assign(rest.begin(), rest.end());
  return condition;
}

// Adds `condition`, parenthesized and negated if asked, to `all` after an && when `all`
// holds a term already; returns false, adding nothing, when that takes more than `most`
// tokens.
bool add_term(std::vector<Token>& all, const std::vector<Token>& condition, bool negated,
              std::size_t most) {
  if (all.size() + condition.size() + 4 > most) return false;
  if (!all.empty()) all.push_back(made("&&"));
  if (negated) all.push_back(made("!"));
  all.push_back(made("("));
  all.insert(all.end(), condition.begin(), condition.end());
  all.push_back(made(")"));
  return true;
}

// Reads one file's directives in text order, keeping what is open around each: the groups
// of #if, their branches' conditions and plain tests, and which are never read.
class DirectiveReader {
 public:
  DirectiveReader(std::span<const Token> tokens, std::uint32_t file)
      : tokens_(tokens), file_(file), budget_(8 * tokens.size() + 4096) {}

  FileMacros run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != TokenKind::kDirective) continue;
      std::size_t end = i + 1;
      while (end < tokens_.size() && tokens_[end].kind != TokenKind::kDirectiveEnd &&
             tokens_[end].kind != TokenKind::kDirective) {
        ++end;
      }
      const std::span<const Token> line = tokens_.subspan(i + 1, end - i - 1);
      const std::string_view word =
          !line.empty() && line[0].kind == TokenKind::kIdentifier ? line[0].text : "";
      if (word == "if" || word == "ifdef" || word == "ifndef") {
        open_group(word, line, i, end);
      } else if ((word == "elif" || word == "else") && !groups_.empty()) {
        next_branch(word, line, i);
      } else if (word == "endif" && !groups_.empty()) {
        close_group(i);
      } else if ((word == "include" || word == "include_next" || word == "import") &&
                 line.size() > 1) {
        include(line);
      } else if (word == "define" && line.size() > 1 && never_read_ == 0) {
        define(line, i);
      } else if (word == "undef" && line.size() > 1 && never_read_ == 0 &&
                 line[1].kind == TokenKind::kIdentifier) {
        undefine(line[1].text);
      }
      i = end - 1;
    }
    return std::move(macros_);
  }

 private:
  // Bounds that keep hostile nesting linear: past them a definition's condition is taken
  // as not known (it stays in use) and its plain tests are cut short.
  static constexpr std::size_t kMostBranches = 64;  // the branches of the open groups, together
  static constexpr std::size_t kMostLooks =
      32;  // the branches looked at for one definition's tests
  static constexpr std::size_t kLongest = 4096;  // the tokens one condition may take

  // An open #if group.
  struct Group {
    // The plain tests of its branches so far, the last the current one's.
    std::vector<std::optional<Needs>> tests;
    // Their conditions; none for an #else or an include guard.
    std::vector<std::optional<std::vector<Token>>> conditions;
    std::vector<std::size_t> starts;   // where each branch starts in the tokens
    std::size_t first_definition = 0;  // the first of the definitions made inside it
    bool deep = false;         // opened past kMostBranches: its definitions are not looked at again
    bool never = false;        // its current branch is never read (`#if 0`, or after `#if 1`)
    bool after_one = false;    // a branch before was `#if 1`
    std::uint32_t number = 0;  // of its current branch: no other branch of the file has it
  };

  static bool literal(std::span<const Token> line, std::string_view digit) {
    return line.size() == 2 && line[1].kind == TokenKind::kNumber && line[1].text == digit;
  }

  void open_group(std::string_view word, std::span<const Token> line, std::size_t at,
                  std::size_t end) {
    std::optional<Needs> test = plain_needs(word, line.subspan(1));
    // `#ifndef X` then `#define X`: a guard, true wherever it is read.
    bool guard = false;
    if (test && test->size() == 1 && !test->front().second &&
        defines_next(tokens_, end, test->front().first)) {
      test.reset();
      guard = true;
    }
    ++open_branches_;
    Group group;
    group.tests.push_back(std::move(test));
    if (guard) {
      group.conditions.emplace_back();
    } else {
      group.conditions.emplace_back(condition_of(word, line.subspan(1)));
    }
    group.starts.push_back(at);
    group.first_definition = macros_.definitions.size();
    group.deep = open_branches_ > kMostBranches;
    group.never = word == "if" && literal(line, "0");
    group.after_one = word == "if" && literal(line, "1");
    group.number = ++branches_seen_;
    if (group.never) ++never_read_;
    groups_.push_back(std::move(group));
    stale_ = true;
  }

  void next_branch(std::string_view word, std::span<const Token> line, std::size_t at) {
    Group& group = groups_.back();
    group.starts.push_back(at);
    group.number = ++branches_seen_;
    group.tests.push_back(word == "elif" ? plain_needs("if", line.subspan(1)) : std::nullopt);
    ++open_branches_;
    if (word == "elif") {
      group.conditions.emplace_back(condition_of("if", line.subspan(1)));
    } else {
      group.conditions.emplace_back();
    }
    stale_ = true;
    if (group.never) --never_read_;
    group.never = group.after_one || (word == "elif" && literal(line, "0"));
    group.after_one = group.after_one || (word == "elif" && literal(line, "1"));
    if (group.never) ++never_read_;
  }

  void close_group(std::size_t at) {
    mark_beside_functions(groups_.back(), at);
    open_branches_ -= groups_.back().tests.size();
    if (groups_.back().never) --never_read_;
    groups_.pop_back();
    stale_ = true;
  }

  void include(std::span<const Token> line) {
    IncludeBranch branch;
    branch.line = line[1].line;
    branch.never = never_read_ > 0;
    if (!branch.never) branch.condition = condition_here();
    macros_.includes.push_back(branch);
  }

  void define(std::span<const Token> line, std::size_t at) {
    MacroDraft definition = read_definition(line.subspan(1), file_);
    if (definition.name.empty()) return;
    definition.needs = needs_here();
    definition.condition = condition_here();
    macros_.definitions.push_back(std::move(definition));
    defined_at_.push_back(at);
    last_defined_[line[1].text] = {macros_.definitions.size() - 1, branch_here()};
  }

  // An #undef in the branch of the name's last definition takes it back from the files
  // that include this one (poll.h's __MAP, undefined at its end); one in another branch
  // may not be read where the definition is.
  void undefine(std::string_view name) {
    const auto found = last_defined_.find(name);
    if (found == last_defined_.end()) return;
    if (found->second.second == branch_here()) {
      macros_.definitions[found->second.first].undone = true;
    }
    last_defined_.erase(found);
  }

  // The number of the branch open here; 0 outside any.
  [[nodiscard]] std::uint32_t branch_here() const {
    return groups_.empty() ? 0U : groups_.back().number;
  }

  // A branch needs its own tests to hold, and the single test of each branch before it to
  // fail (a failed conjunction says nothing of its parts).
  [[nodiscard]] std::vector<std::pair<std::string, bool>> needs_here() const {
    std::vector<std::pair<std::string, bool>> needs;
    std::size_t looks = 0;
    for (const Group& group : groups_) {
      if (looks >= kMostLooks) break;
      const auto& branches = group.tests;
      for (std::size_t b = 0; b < branches.size() && looks < kMostLooks; ++b, ++looks) {
        if (!branches[b]) continue;
        if (b + 1 == branches.size()) {
          for (const auto& need : *branches[b]) needs.push_back(need);
        } else if (branches[b]->size() == 1) {
          needs.emplace_back(branches[b]->front().first, !branches[b]->front().second);
        }
      }
    }
    return needs;
  }

  // The condition of the branches open here, made once for all the directives it covers.
  std::uint32_t condition_here() {
    if (stale_ && open_branches_ > kMostBranches) {
      current_ = kUnknownCondition;
    } else if (stale_) {
      std::optional<std::vector<Token>> condition = joined(std::min(budget_, kLongest));
      current_ = MacroDefinition::kNoCondition;
      if (!condition) {
        // What was built counts against the budget too: the work stays linear.
        current_ = kUnknownCondition;
        budget_ -= std::min(budget_, kLongest);
      } else if (!condition->empty()) {
        budget_ -= condition->size();
        current_ = static_cast<std::uint32_t>(macros_.conditions.size());
        macros_.conditions.push_back(std::move(*condition));
      }
    }
    stale_ = false;
    return current_;
  }

  // Returns the conditions of the open groups' current branches joined by &&, each branch
  // also needing those before it false; empty when nothing is needed; nullopt when that
  // takes more than `most` tokens.
  [[nodiscard]] std::optional<std::vector<Token>> joined(std::size_t most) const {
    std::vector<Token> all;
    for (const Group& group : groups_) {
      const auto& branches = group.conditions;
      for (std::size_t b = 0; b < branches.size(); ++b) {
        if (branches[b] && !add_term(all, *branches[b], b + 1 != branches.size(), most)) {
          return std::nullopt;
        }
      }
    }
    return all;
  }

  // At an #endif (`end`): marks each definition of `group` that another of its branches
  // stands beside as a function of the same name.
  void mark_beside_functions(const Group& group, std::size_t end) {
    std::vector<MacroDraft>& definitions = macros_.definitions;
    if (group.deep || group.starts.size() < 2 || group.first_definition == definitions.size()) {
      return;
    }
    const auto branch_of = [&](std::size_t at) {
      return static_cast<std::size_t>(
          std::upper_bound(group.starts.begin(), group.starts.end(), at) - group.starts.begin() -
          1);
    };
    // Each name declared as a function, with the first branch that does and whether others
    // do too.
    struct Declared {
      std::size_t branch = 0;
      bool several = false;
    };
    std::unordered_map<std::string_view, Declared> declared;
    for (std::size_t b = 0; b < group.starts.size(); ++b) {
      const std::size_t last = b + 1 < group.starts.size() ? group.starts[b + 1] : end;
      bool directive = false;
      for (std::size_t t = group.starts[b] + 1; t + 1 < last; ++t) {
        if (tokens_[t].kind == TokenKind::kDirective) directive = true;
        if (tokens_[t].kind == TokenKind::kDirectiveEnd) directive = false;
        if (directive || !declares_function(tokens_, t)) continue;
        const auto [at, added] = declared.try_emplace(tokens_[t].text, Declared{b, false});
        if (!added && at->second.branch != b) at->second.several = true;
      }
    }
    if (declared.empty()) return;
    for (std::size_t d = group.first_definition; d < definitions.size(); ++d) {
      const auto found = declared.find(definitions[d].name);
      if (found == declared.end()) continue;
      if (found->second.several || found->second.branch != branch_of(defined_at_[d])) {
        definitions[d].beside_function = true;
      }
    }
  }

  std::span<const Token> tokens_;
  std::uint32_t file_;
  FileMacros macros_;
  std::vector<Group> groups_;
  std::vector<std::size_t> defined_at_;  // where each definition's directive is in the tokens
  std::size_t open_branches_ = 0;        // of the open groups, together
  std::size_t never_read_ = 0;           // the open groups whose current branch is never read
  std::size_t budget_;                   // the tokens all conditions may take
  // The condition of the definitions read here, once it is needed (`stale_` until then).
  std::uint32_t current_ = MacroDefinition::kNoCondition;
  bool stale_ = true;
  std::uint32_t branches_seen_ = 0;
  // For each name, its last definition here and the number of the branch it stands in.
  std::unordered_map<std::string_view, std::pair<std::size_t, std::uint32_t>> last_defined_;
};

}  // namespace

FileMacros collect_file_macros(std::span<const Token> tokens, std::uint32_t file) {
  return DirectiveReader(tokens, file).run();
}

}  // namespace corvane::reader
