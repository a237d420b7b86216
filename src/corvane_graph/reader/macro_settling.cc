// Settling the inputs' own configuration: which definitions some file reads, and which
// each file that sees them reads for certain, from the conditions around them.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "corvane_graph/reader/condition.h"
#include "corvane_graph/reader/macro_table.h"
#include "corvane_graph/reader/predefined.h"

namespace corvane::reader {
namespace {

bool is(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kPunctuator && token.text == text;
}

}  // namespace

Truth MacroTable::truth_of(std::span<const Token> condition, std::string_view self,
                           std::optional<std::uint32_t> file, std::span<const State> sure,
                           const VisibleFiles& visible_of) const {
  const auto listed = [](std::span<const std::string> names, std::string_view name) {
    return std::binary_search(names.begin(), names.end(), name);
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
    if (std::none_of(all.begin(), all.end(), alive)) {
      return defined_by_a_unit(name) ? Known{} : Known{0, "0"};
    }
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
                             std::span<const std::string> undefined,
                             std::span<const std::string> by_units) {
  if (by_name_.size() != definitions_.size()) index(1);
  // Sorted, for a configuration of thousands of names (a Kconfig build's).
  defined_.assign(defined.begin(), defined.end());
  undefined_.assign(undefined.begin(), undefined.end());
  by_units_.assign(by_units.begin(), by_units.end());
  std::sort(defined_.begin(), defined_.end());
  std::sort(undefined_.begin(), undefined_.end());
  std::sort(by_units_.begin(), by_units_.end());
  by_units_.erase(std::unique(by_units_.begin(), by_units_.end()), by_units_.end());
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

}  // namespace corvane::reader
