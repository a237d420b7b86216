/*
 * Turns one file's drafts into arrays that own their text, in two passes: the first adds up sizes,
 * the second appends spellings, tokens, parameter indexes and needs to flat buffers. Each kept
 * definition or condition is a set of views into its own stretch of them. Views are taken while
 * the buffers still fill, so both passes must cover the same items.
 */
#include "corvane_graph/reader/kept_macros.h"

#include <string_view>

namespace corvane::reader {

KeptMacros keep_macros(const FileMacros& macros) {
  KeptMacros kept;
  KeptMacros::Parts& parts = kept.parts;
  // Every part's size first: its buffer is taken once and never moves.
  std::size_t spellings = 0;
  std::size_t replacements = 0;
  std::size_t indexes = 0;
  std::size_t needs = 0;
  std::size_t condition_tokens = 0;
  for (const MacroDraft& draft : macros.definitions) {
    // For `#define F(x) x+1` this adds 1 byte for the name and 3 for the replacement, with 3
    // replacement tokens and 3 indexes.
    spellings += draft.name.size();
    for (const Token& token : draft.replacement) spellings += token.text.size();
    for (const auto& need : draft.needs) spellings += need.first.size();
    replacements += draft.replacement.size();
    indexes += draft.parameter_of.size();
    needs += draft.needs.size();
  }
  for (const std::vector<Token>& condition : macros.conditions) {
    for (const Token& token : condition) spellings += token.text.size();
    condition_tokens += condition.size();
  }
  parts.spellings.reserve(spellings);
  parts.replacements.reserve(replacements);
  parts.parameter_of.reserve(indexes);
  parts.needs.reserve(needs);
  parts.conditions.reserve(condition_tokens);
  // Text added here without being counted above could outgrow the reserve and leave earlier views
  // dangling.
  const auto keep_text = [&](std::string_view text) {
    const std::size_t at = parts.spellings.size();
    parts.spellings.insert(parts.spellings.end(), text.begin(), text.end());
    return std::string_view(parts.spellings.data() + at, text.size());
  };
  kept.conditions.reserve(macros.conditions.size());
  for (const std::vector<Token>& condition : macros.conditions) {
    const std::size_t first = parts.conditions.size();
    for (const Token& token : condition) {
      Token& copy = parts.conditions.emplace_back(token);
      copy.text = keep_text(token.text);
    }
    // One span per condition, even an empty one, in the same order, so an index into the input's
    // conditions fits these too.
    kept.conditions.emplace_back(parts.conditions.data() + first, condition.size());
  }
  kept.definitions.reserve(macros.definitions.size());
  for (const MacroDraft& draft : macros.definitions) {
    MacroDefinition& definition =
        kept.definitions.emplace_back(definition_of(draft, keep_text(draft.name)));
    const std::size_t first_token = parts.replacements.size();
    for (const Token& token : draft.replacement) {
      parts.replacements.push_back(
          ReplacementToken{keep_text(token.text), token.kind, token.space_before});
    }
    definition.replacement = std::span<const ReplacementToken>(
        parts.replacements.data() + first_token, draft.replacement.size());
    const std::size_t first_index = parts.parameter_of.size();
    // Entry i belongs to replacement token i, with -1 where the token names no parameter.
    parts.parameter_of.insert(parts.parameter_of.end(), draft.parameter_of.begin(),
                              draft.parameter_of.end());
    definition.parameter_of = std::span<const std::int32_t>(parts.parameter_of.data() + first_index,
                                                            draft.parameter_of.size());
    const std::size_t first_need = parts.needs.size();
    for (const auto& [name, defined] : draft.needs) {
      parts.needs.push_back(Need{keep_text(name), defined});
    }
    definition.needs = std::span<Need>(parts.needs.data() + first_need, draft.needs.size());
  }
  // A copy of the result would still view the original's buffers; only a move carries them along.
  return kept;
}

}  // namespace corvane::reader
