#include "corvane_graph/reader/macro_table.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>

#include "corvane_graph/reader/condition.h"
#include "corvane_graph/reader/predefined.h"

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

// Returns the conditions of the open groups' current branches joined by &&, each branch
// also needing those before it false; empty when nothing is needed; nullopt when that
// takes more than `most` tokens.
std::optional<std::vector<Token>> joined(
    const std::vector<std::vector<std::optional<std::vector<Token>>>>& open, std::size_t most) {
  std::vector<Token> all;
  const auto term = [&](const std::vector<Token>& condition, bool negated) {
    if (all.size() + condition.size() + 4 > most) return false;
    if (!all.empty()) all.push_back(made("&&"));
    if (negated) all.push_back(made("!"));
    all.push_back(made("("));
    all.insert(all.end(), condition.begin(), condition.end());
    all.push_back(made(")"));
    return true;
  };
  for (const auto& branches : open) {
    for (std::size_t b = 0; b < branches.size(); ++b) {
      if (branches[b] && !term(*branches[b], b + 1 != branches.size())) return std::nullopt;
    }
  }
  return all;
}

}  // namespace

FileMacros collect_file_macros(std::span<const Token> tokens, std::uint32_t file) {
  FileMacros macros;
  std::vector<MacroDraft>& definitions = macros.definitions;
  // For each open #if: the plain tests of its branches so far, the last the current one's.
  std::vector<std::vector<std::optional<Needs>>> open;
  // ... and their conditions; none for an #else or an include guard.
  std::vector<std::vector<std::optional<std::vector<Token>>>> conditions;
  // The condition of the definitions read here, once it is needed (`stale` until then).
  std::uint32_t current = MacroDefinition::kNoCondition;
  bool stale = true;
  // Bounds that keep hostile nesting linear: past them a definition's condition is taken
  // as not known (it stays in use) and its plain tests are cut short.
  constexpr std::size_t kMostBranches = 64;  // the branches of the open groups, together
  constexpr std::size_t kMostLooks = 32;     // the branches looked at for one definition's tests
  std::size_t open_branches = 0;
  std::size_t budget = 8 * tokens.size() + 4096;  // the tokens all conditions may take
  constexpr std::size_t kLongest = 4096;          // the tokens one condition may take
  // For each open #if: whether its current branch is never read (`#if 0`, or a branch after
  // `#if 1`), and whether a branch before was `#if 1`.
  std::vector<std::pair<bool, bool>> never;
  std::size_t never_read = 0;  // the open groups whose current branch is never read
  // For each open #if: where each of its branches starts in `tokens`, and the first of
  // the definitions made inside it.
  struct Spans {
    std::vector<std::size_t> starts;
    std::size_t first_definition = 0;
    bool deep = false;  // opened past kMostBranches: its definitions are not looked at again
  };
  std::vector<Spans> spans;
  std::vector<std::size_t> defined_at;  // where each definition's directive is in `tokens`
  // At an #endif: marks each definition of the group that another of its branches stands
  // beside as a function of the same name.
  const auto exclude = [&](const Spans& group, std::size_t end) {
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
        if (tokens[t].kind == TokenKind::kDirective) directive = true;
        if (tokens[t].kind == TokenKind::kDirectiveEnd) directive = false;
        if (directive || !declares_function(tokens, t)) continue;
        const auto [at, added] = declared.try_emplace(tokens[t].text, Declared{b, false});
        if (!added && at->second.branch != b) at->second.several = true;
      }
    }
    if (declared.empty()) return;
    for (std::size_t d = group.first_definition; d < definitions.size(); ++d) {
      const auto found = declared.find(definitions[d].name);
      if (found == declared.end()) continue;
      if (found->second.several || found->second.branch != branch_of(defined_at[d])) {
        definitions[d].beside_function = true;
      }
    }
  };
  const auto literal = [](std::span<const Token> line, std::string_view digit) {
    return line.size() == 2 && line[1].kind == TokenKind::kNumber && line[1].text == digit;
  };
  // The condition of the branches open here, made once for all the directives it covers.
  const auto condition_here = [&]() {
    if (stale && open_branches > kMostBranches) {
      current = kUnknownCondition;
    } else if (stale) {
      std::optional<std::vector<Token>> condition = joined(conditions, std::min(budget, kLongest));
      current = MacroDefinition::kNoCondition;
      if (!condition) {
        // What was built counts against the budget too: the work stays linear.
        current = kUnknownCondition;
        budget -= std::min(budget, kLongest);
      } else if (!condition->empty()) {
        budget -= condition->size();
        current = static_cast<std::uint32_t>(macros.conditions.size());
        macros.conditions.push_back(std::move(*condition));
      }
    }
    stale = false;
    return current;
  };
  // The branch each directive stands in, by a number no other branch of the file has (0
  // outside any), and for each name the definition made last, with its branch: an #undef
  // in the same branch takes it back from the files that include this one.
  std::vector<std::uint32_t> branch_numbers;
  std::uint32_t branches_seen = 0;
  std::unordered_map<std::string_view, std::pair<std::size_t, std::uint32_t>> last_defined;
  const auto branch_here = [&]() { return branch_numbers.empty() ? 0U : branch_numbers.back(); };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::kDirective) continue;
    std::size_t end = i + 1;
    while (end < tokens.size() && tokens[end].kind != TokenKind::kDirectiveEnd &&
           tokens[end].kind != TokenKind::kDirective) {
      ++end;
    }
    const std::span<const Token> line = tokens.subspan(i + 1, end - i - 1);
    const std::string_view word =
        !line.empty() && line[0].kind == TokenKind::kIdentifier ? line[0].text : "";
    if (word == "if" || word == "ifdef" || word == "ifndef") {
      std::optional<Needs> test = plain_needs(word, line.subspan(1));
      // `#ifndef X` then `#define X`: a guard, true wherever it is read.
      bool guard = false;
      if (test && test->size() == 1 && !test->front().second &&
          defines_next(tokens, end, test->front().first)) {
        test.reset();
        guard = true;
      }
      open.push_back({std::move(test)});
      ++open_branches;
      conditions.emplace_back();
      if (guard) {
        conditions.back().emplace_back();
      } else {
        conditions.back().emplace_back(condition_of(word, line.subspan(1)));
      }
      stale = true;
      spans.push_back({{i}, definitions.size(), open_branches > kMostBranches});
      branch_numbers.push_back(++branches_seen);
      never.emplace_back(word == "if" && literal(line, "0"), word == "if" && literal(line, "1"));
      if (never.back().first) ++never_read;
    } else if ((word == "elif" || word == "else") && !open.empty()) {
      spans.back().starts.push_back(i);
      if (!branch_numbers.empty()) branch_numbers.back() = ++branches_seen;
      open.back().push_back(word == "elif" ? plain_needs("if", line.subspan(1)) : std::nullopt);
      ++open_branches;
      if (word == "elif") {
        conditions.back().emplace_back(condition_of("if", line.subspan(1)));
      } else {
        conditions.back().emplace_back();
      }
      stale = true;
      auto& [now, one_before] = never.back();
      if (now) --never_read;
      now = one_before || (word == "elif" && literal(line, "0"));
      one_before = one_before || (word == "elif" && literal(line, "1"));
      if (now) ++never_read;
    } else if (word == "endif" && !open.empty()) {
      if (!branch_numbers.empty()) branch_numbers.pop_back();
      exclude(spans.back(), i);
      spans.pop_back();
      open_branches -= open.back().size();
      open.pop_back();
      conditions.pop_back();
      stale = true;
      if (never.back().first) --never_read;
      never.pop_back();
    } else if ((word == "include" || word == "include_next" || word == "import") &&
               line.size() > 1) {
      IncludeBranch branch;
      branch.line = line[1].line;
      branch.never = never_read > 0;
      if (!branch.never) branch.condition = condition_here();
      macros.includes.push_back(branch);
    } else if (word == "define" && line.size() > 1 && never_read == 0) {
      MacroDraft definition = read_definition(line.subspan(1), file);
      if (!definition.name.empty()) {
        // A branch needs its own tests to hold, and the single test of each branch before
        // it to fail (a failed conjunction says nothing of its parts).
        std::size_t looks = 0;
        for (const auto& branches : open) {
          if (looks >= kMostLooks) break;
          for (std::size_t b = 0; b < branches.size() && looks < kMostLooks; ++b, ++looks) {
            if (!branches[b]) continue;
            if (b + 1 == branches.size()) {
              for (const auto& need : *branches[b]) definition.needs.push_back(need);
            } else if (branches[b]->size() == 1) {
              definition.needs.emplace_back(branches[b]->front().first,
                                            !branches[b]->front().second);
            }
          }
        }
        definition.condition = condition_here();
        definitions.push_back(std::move(definition));
        defined_at.push_back(i);
        last_defined[line[1].text] = {definitions.size() - 1, branch_here()};
      }
    } else if (word == "undef" && line.size() > 1 && never_read == 0 &&
               line[1].kind == TokenKind::kIdentifier) {
      const auto found = last_defined.find(line[1].text);
      if (found != last_defined.end()) {
        if (found->second.second == branch_here()) definitions[found->second.first].undone = true;
        last_defined.erase(found);
      }
    }
    i = end - 1;
  }
  return macros;
}

std::uint32_t MacroTable::add(const FileMacros& macros) {
  const auto first_condition = static_cast<std::uint32_t>(conditions_.size());
  for (const std::vector<Token>& condition : macros.conditions) {
    conditions_.push_back(store_.keep(std::span<const Token>(condition)));
  }
  for (const MacroDraft& draft : macros.definitions) {
    MacroDefinition definition = store_.keep(draft);
    if (definition.condition < kUnknownCondition) definition.condition += first_condition;
    const auto index = static_cast<std::uint32_t>(definitions_.size());
    const MacroDefinition& stored = definitions_.emplace_back(definition);
    const auto [at, added] = by_name_.try_emplace(stored.name, Definitions{index, kNoList});
    if (!added) {
      Definitions& entry = at->second;
      if (entry.list == kNoList) {
        entry.list = static_cast<std::uint32_t>(lists_.size());
        lists_.push_back({entry.first});
      }
      lists_[entry.list].push_back(index);
    }
    sketch_[sketch_of(stored.name)] = true;
  }
  return first_condition;
}

std::uint32_t MacroTable::find_index(std::string_view name, std::uint32_t file,
                                     std::span<const std::uint32_t> visible) const {
  if (!sketch_[sketch_of(name)]) return kNoMacro;
  const std::span<const std::uint32_t> list = of(name);
  if (list.empty()) return kNoMacro;
  const auto file_of = [this](std::uint32_t index) { return definitions_[index].file; };
  // The list is in file order: the file's own first definition by binary search.
  const auto own =
      std::lower_bound(list.begin(), list.end(), file,
                       [&](std::uint32_t index, std::uint32_t f) { return file_of(index) < f; });
  if (own != list.end() && file_of(*own) == file) return *own;
  // The first in a visible file: the smaller side searched in the larger.
  if (!visible.empty()) {
    if (visible.size() < list.size()) {
      for (const std::uint32_t v : visible) {
        const auto at = std::lower_bound(
            list.begin(), list.end(), v,
            [&](std::uint32_t index, std::uint32_t f) { return file_of(index) < f; });
        if (at != list.end() && file_of(*at) == v) return *at;
      }
    } else {
      for (const std::uint32_t index : list) {
        if (std::binary_search(visible.begin(), visible.end(), file_of(index))) return index;
      }
    }
  }
  return kNoMacro;
}

Truth MacroTable::truth_of(std::span<const Token> condition, std::string_view self,
                           std::optional<std::uint32_t> file, std::span<const State> sure,
                           const VisibleFiles& visible_of) const {
  const auto listed = [](std::span<const std::string> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const auto alive = [&](std::uint32_t index) { return reach_[index] != State::kFalse; };
  // What a condition of `file` (or of every file, `file` unset) knows of `name`: defined or
  // not (1, 0, -1 when not known), and its value (nullopt when not known).
  struct Known {
    int defined = -1;
    std::optional<std::string_view> value;
  };
  const auto known = [&](std::string_view name) -> Known {
    if (listed(undefined_, name)) return {0, "0"};
    if (listed(defined_, name)) return {1, std::nullopt};
    if (const auto value = predefined_value(name)) return {1, value};
    // A definition's own name is undefined in its conditions: `#ifndef X` around a
    // default for X.
    if (name == self) return {0, "0"};
    const std::span<const std::uint32_t> all = of(name);
    if (std::none_of(all.begin(), all.end(), alive)) return {0, "0"};
    if (!file) return {};
    // In `file`, as the file's reader knows it: a definition sure in it or in a file it
    // includes, with the value all such definitions give.
    const std::span<const std::uint32_t> visible = visible_of(*file);
    const auto seen = [&](std::uint32_t index) {
      const std::uint32_t f = definitions_[index].file;
      return f == *file || std::binary_search(visible.begin(), visible.end(), f);
    };
    Known result;
    std::optional<std::string_view> value;
    bool numbers = true;
    for (const std::uint32_t index : all) {
      if (!alive(index) || !seen(index)) continue;
      const MacroDefinition& d = definitions_[index];
      if (sure[index] == State::kTrue) result.defined = 1;
      const bool number = sure[index] == State::kTrue && !d.function_like &&
                          d.replacement.size() == 1 &&
                          d.replacement[0].kind == TokenKind::kNumber &&
                          (!value || *value == d.replacement[0].text);
      if (!number) numbers = false;
      if (number) value = d.replacement[0].text;
    }
    if (result.defined == 1 && numbers) result.value = value;
    return result;
  };
  std::vector<Item> items;
  items.reserve(condition.size());
  const auto number = [&](std::string_view text, bool unknown) {
    Item item;
    item.token.kind = TokenKind::kNumber;
    item.token.text = text;
    item.unknown = unknown;
    items.push_back(item);
  };
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const Token& token = condition[i];
    if (token.kind != TokenKind::kIdentifier) {
      Item item;
      item.token = token;
      items.push_back(item);
      continue;
    }
    if (token.text == "defined") {
      std::size_t at = i + 1;
      const bool parenthesized = at < condition.size() && is(condition[at], "(");
      if (parenthesized) ++at;
      if (at < condition.size() && condition[at].kind == TokenKind::kIdentifier) {
        const int is_defined = known(condition[at].text).defined;
        number(is_defined == 1 ? "1" : "0", is_defined < 0);
        if (parenthesized && at + 1 < condition.size() && is(condition[at + 1], ")")) ++at;
        i = at;
        continue;
      }
      number("0", true);
      continue;
    }
    // A function-like macro's invocation, or __has_include(...) and its kin: not known.
    if (i + 1 < condition.size() && is(condition[i + 1], "(")) {
      int depth = 0;
      std::size_t at = i + 1;
      for (; at < condition.size(); ++at) {
        if (is(condition[at], "(")) ++depth;
        if (is(condition[at], ")") && --depth == 0) break;
      }
      number("0", true);
      i = at;
      continue;
    }
    const std::optional<std::string_view> value = known(token.text).value;
    number(value.value_or("0"), !value);
  }
  return evaluate(items);
}

void MacroTable::settle(std::span<const std::string> defined,
                        std::span<const std::string> undefined, const VisibleFiles& visible_of) {
  settle_live(defined, undefined);
  settle_certain(visible_of);
}

void MacroTable::settle_live(std::span<const std::string> defined,
                             std::span<const std::string> undefined) {
  defined_.assign(defined.begin(), defined.end());
  undefined_.assign(undefined.begin(), undefined.end());
  // Whether a definition is read in no file at all (kFalse); kUnknown until settled, and
  // for what stays undecided. Each round evaluates the conditions still unknown with what
  // is settled so far; what is settled stays, so the rounds end (a name whose definitions
  // no file reads is undefined in turn).
  reach_.assign(definitions_.size(), State::kUnknown);
  for (std::size_t d = 0; d < definitions_.size(); ++d) {
    if (definitions_[d].condition == MacroDefinition::kNoCondition) reach_[d] = State::kTrue;
  }
  const VisibleFiles none;
  for (int round = 0; round < 64; ++round) {
    bool changed = false;
    for (std::size_t d = 0; d < definitions_.size(); ++d) {
      // A condition too deep to be kept stays unknown: in use, and not for certain.
      const MacroDefinition& definition = definitions_[d];
      if (reach_[d] != State::kUnknown || definition.condition == kUnknownCondition) continue;
      const Truth truth =
          truth_of(conditions_[definition.condition], definition.name, std::nullopt, {}, none);
      if (truth == Truth::kUnknown) continue;
      reach_[d] = truth == Truth::kTrue ? State::kTrue : State::kFalse;
      changed = true;
    }
    if (!changed) break;
  }
  for (std::size_t d = 0; d < definitions_.size(); ++d) {
    definitions_[d].live = reach_[d] != State::kFalse;
  }
}

void MacroTable::settle_certain(const VisibleFiles& visible_of) {
  // Whether a definition is read in every file that sees its own (kTrue), in rounds as
  // settle_live's, from what that settled.
  std::vector<State> sure = reach_;
  sure.resize(definitions_.size(), State::kUnknown);
  for (int round = 0; round < 64; ++round) {
    bool changed = false;
    for (std::size_t d = 0; d < definitions_.size(); ++d) {
      const MacroDefinition& definition = definitions_[d];
      if (sure[d] != State::kUnknown || definition.condition == kUnknownCondition) continue;
      const Truth truth = truth_of(conditions_[definition.condition], definition.name,
                                   definition.file, sure, visible_of);
      if (truth == Truth::kUnknown) continue;
      sure[d] = truth == Truth::kTrue ? State::kTrue : State::kFalse;
      changed = true;
    }
    if (!changed) break;
  }
  for (std::size_t d = 0; d < definitions_.size(); ++d) {
    MacroDefinition& definition = definitions_[d];
    definition.certain = sure[d] == State::kTrue;
    // What is left matters file by file: a name the branch needs undefined is defined
    // where the file reads it (zlib's ZLIB_INTERNAL in its own sources).
    const auto kept = std::remove_if(definition.needs.begin(), definition.needs.end(),
                                     [](const Need& need) { return need.defined; });
    definition.needs =
        definition.needs.first(static_cast<std::size_t>(kept - definition.needs.begin()));
  }
}

Truth MacroTable::truth(std::uint32_t condition) const {
  if (condition == kNoCondition) return Truth::kTrue;
  if (condition >= conditions_.size() || reach_.size() != definitions_.size()) {
    return Truth::kUnknown;
  }
  return truth_of(conditions_[condition], {}, std::nullopt, {}, VisibleFiles());
}

bool MacroTable::defined_live_anywhere(std::string_view name) const {
  if (!may_define(name)) return false;
  const std::span<const std::uint32_t> list = of(name);
  return std::any_of(list.begin(), list.end(),
                     [this](std::uint32_t index) { return definitions_[index].live; });
}

bool MacroTable::certainly_defined_for(std::string_view name,
                                       std::span<const std::uint32_t> visible) const {
  if (!may_define(name)) return false;
  const std::span<const std::uint32_t> list = of(name);
  return std::any_of(list.begin(), list.end(), [&](std::uint32_t index) {
    const MacroDefinition& d = definitions_[index];
    return d.certain && !d.undone && std::binary_search(visible.begin(), visible.end(), d.file);
  });
}

bool MacroTable::defined_for(std::string_view name, std::uint32_t file,
                             std::span<const std::uint32_t> visible) const {
  for (const std::uint32_t index : of(name)) {
    const MacroDefinition& d = definitions_[index];
    if (d.live && (d.file == file ||
                   (!d.undone && std::binary_search(visible.begin(), visible.end(), d.file)))) {
      return true;
    }
  }
  return false;
}

std::uint32_t MacroTable::find_index_elsewhere(std::string_view name, std::uint32_t file,
                                               std::span<const std::uint32_t> visible) const {
  if (!sketch_[sketch_of(name)]) return kNoMacro;
  const std::span<const std::uint32_t> list = of(name);
  if (list.empty()) return kNoMacro;
  const auto usable = [&](std::uint32_t index) {
    const MacroDefinition& d = definitions_[index];
    if (!d.live || d.file == file || d.beside_function || d.undone) return false;
    // A branch that needs its own name undefined gives a default (`#if !defined(X)` around
    // `#define X`): the default itself does not count against it.
    for (const Need& need : d.needs) {
      if (need.name != d.name && defined_for(need.name, file, visible)) return false;
    }
    return true;
  };
  // Only a file it includes gives a file macros, as the compiler reads it: a .c file's
  // private #define, or a header nobody includes, is nobody else's.
  for (const std::uint32_t index : list) {
    if (usable(index) &&
        std::binary_search(visible.begin(), visible.end(), definitions_[index].file)) {
      return index;
    }
  }
  return kNoMacro;
}

const MacroDefinition* MacroTable::find(std::string_view name, std::uint32_t file,
                                        std::span<const std::uint32_t> visible) const {
  const std::uint32_t index = find_index(name, file, visible);
  return index == kNoMacro ? nullptr : &definitions_[index];
}

std::uint32_t MacroTable::index_at(std::string_view name, std::uint32_t file,
                                   std::uint32_t line) const {
  const std::span<const std::uint32_t> list = of(name);
  auto at = std::lower_bound(
      list.begin(), list.end(), file,
      [&](std::uint32_t index, std::uint32_t f) { return definitions_[index].file < f; });
  for (; at != list.end() && definitions_[*at].file == file; ++at) {
    if (definitions_[*at].line == line) return *at;
  }
  return kNoMacro;
}

std::span<const std::uint32_t> MacroTable::of(std::string_view name) const {
  const auto found = by_name_.find(name);
  if (found == by_name_.end()) return {};
  const Definitions& entry = found->second;
  if (entry.list == kNoList) return {&entry.first, 1};
  return lists_[entry.list];
}

std::pair<std::uint32_t, std::uint32_t> MacroTable::definitions_in(std::uint32_t file) const {
  const auto before = [](const MacroDefinition& d, std::uint32_t f) { return d.file < f; };
  const auto after = [](std::uint32_t f, const MacroDefinition& d) { return f < d.file; };
  const auto first = std::lower_bound(definitions_.begin(), definitions_.end(), file, before);
  const auto last = std::upper_bound(first, definitions_.end(), file, after);
  return {static_cast<std::uint32_t>(first - definitions_.begin()),
          static_cast<std::uint32_t>(last - definitions_.begin())};
}

std::size_t MacroTable::size() const {
  return definitions_.size();
}

}  // namespace corvane::reader
