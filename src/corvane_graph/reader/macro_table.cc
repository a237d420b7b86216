/*
 * Gathers the files' definitions and conditions into arrays for the whole run and answers look-ups
 * by name, line and file. Files must be added in ascending number, since the searches here are
 * binary and rely on that order. The names are indexed once all files are in, and settling then
 * sets the `live` and `certain` marks that the choice of a definition reads.
 */
#include "corvane_graph/reader/macro_table.h"

#include <algorithm>
#include <utility>

namespace corvane::reader {

std::uint32_t MacroTable::add(const FileMacros& macros) {
  return add(keep_macros(macros));
}

std::uint32_t MacroTable::add(KeptMacros&& macros) {
  const auto first_condition = static_cast<std::uint32_t>(conditions_.size());
  conditions_.insert(conditions_.end(), macros.conditions.begin(), macros.conditions.end());
  for (MacroDefinition& definition : macros.definitions) {
    // A file counts its conditions from 0: with 10 in the table already, its condition 2 becomes
    // 12. Values from kUnknownCondition up are markers, not indexes, and must not be shifted.
    if (definition.condition < kUnknownCondition) definition.condition += first_condition;
    definitions_.push_back(definition);
  }
  // The definitions and conditions copied above are views into these parts, so the table has to
  // hold them as long as it lives.
  parts_.push_back(std::move(macros.parts));
  return first_condition;
}

void MacroTable::index(std::size_t threads) {
  by_name_.build(
      static_cast<std::uint32_t>(definitions_.size()),
      [this](std::uint32_t index) { return definitions_[index].name; }, threads);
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
    // `visible` must be ascending for the binary search. A definition marked `undone` counts for
    // no other file.
    return d.certain && !d.undone && std::binary_search(visible.begin(), visible.end(), d.file);
  });
}

bool MacroTable::defined_for(std::string_view name, std::uint32_t file,
                             std::span<const std::uint32_t> visible) const {
  for (const std::uint32_t index : of(name)) {
    const MacroDefinition& d = definitions_[index];
    // The file's own definition counts even when undone, and whatever its line; one from a visible
    // file only when not undone.
    if (d.live && (d.file == file ||
                   (!d.undone && std::binary_search(visible.begin(), visible.end(), d.file)))) {
      return true;
    }
  }
  return false;
}

// Looks at the names in the condition, not at its truth, which `certain` already holds. Every
// identifier but `defined` must be a -D or -U name or start with an undefined prefix: with CONFIG_
// as prefix, a test of CONFIG_DEBUG passes and one of HAVE_ADD does not. A definition with no
// condition gives false. The binary searches need the names as settle_live() sorted them.
bool MacroTable::certain_by_configuration(const MacroDefinition& d) const {
  if (!d.certain || undefined_prefixes_.empty() || d.condition >= conditions_.size()) {
    return false;
  }
  const auto decided = [&](std::string_view name) {
    return std::binary_search(defined_.begin(), defined_.end(), name) ||
           std::binary_search(undefined_.begin(), undefined_.end(), name) ||
           std::any_of(undefined_prefixes_.begin(), undefined_prefixes_.end(),
                       [&](const std::string& prefix) { return name.starts_with(prefix); });
  };
  const std::span<const Token> condition = conditions_[d.condition];
  return std::all_of(condition.begin(), condition.end(), [&](const Token& token) {
    return token.kind != TokenKind::kIdentifier || token.text == "defined" || decided(token.text);
  });
}

std::uint32_t MacroTable::find_index_elsewhere(std::string_view name, std::uint32_t file,
                                               std::span<const std::uint32_t> visible) const {
  if (!may_define(name)) return kNoMacro;
  const std::span<const std::uint32_t> list = of(name);
  if (list.empty()) return kNoMacro;
  const auto usable = [&](std::uint32_t index) {
    const MacroDefinition& d = definitions_[index];
    if (!d.live || d.file == file || d.undone) return false;
    if (d.beside_function && !certain_by_configuration(d)) return false;
    // A branch that needs its own name undefined gives a default (`#if !defined(X)` around
    // `#define X`): the default itself does not count against it.
    for (const Need& need : d.needs) {
      // settle_certain() has dropped the needs for a defined name, so each one left wants its name
      // undefined. If X_FALLBACK needs HAVE_X undefined, it is refused to a reader that also sees
      // the file defining HAVE_X.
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

std::uint32_t MacroTable::index_at(std::string_view name, std::uint32_t file,
                                   std::uint32_t line) const {
  const std::span<const std::uint32_t> list = of(name);
  // Finds the name's first definition in `file` or a later one; the loop then walks those of
  // `file` alone until the line matches.
  auto at = std::lower_bound(
      list.begin(), list.end(), file,
      [&](std::uint32_t index, std::uint32_t f) { return definitions_[index].file < f; });
  for (; at != list.end() && definitions_[*at].file == file; ++at) {
    if (definitions_[*at].line == line) return *at;
  }
  return kNoMacro;
}

std::pair<std::uint32_t, std::uint32_t> MacroTable::definitions_in(std::uint32_t file) const {
  const auto before = [](const MacroDefinition& d, std::uint32_t f) { return d.file < f; };
  const auto after = [](std::uint32_t f, const MacroDefinition& d) { return f < d.file; };
  // A file's definitions lie side by side, as they were added file by file. A file without any
  // gets an empty range, first equal to last, at the place where its own would stand.
  const auto first = std::lower_bound(definitions_.begin(), definitions_.end(), file, before);
  const auto last = std::upper_bound(first, definitions_.end(), file, after);
  return {static_cast<std::uint32_t>(first - definitions_.begin()),
          static_cast<std::uint32_t>(last - definitions_.begin())};
}

std::size_t MacroTable::size() const {
  return definitions_.size();
}

}  // namespace corvane::reader
