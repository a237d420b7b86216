/*
 * Copies a macro draft or a run of tokens into the store's block arrays and returns views of the
 * copies. Each part has an array of its own, where take() reserves the exact room before the copy
 * fills it. Without `keep_spellings` the tokens go on viewing the caller's characters, which must
 * then outlive them.
 */
#include "corvane_graph/reader/macro_store.h"

namespace corvane::reader {

std::string_view MacroStore::keep_text(std::string_view text) {
  const std::span<char> room = chars_.take(text.size());
  std::copy(text.begin(), text.end(), room.begin());
  return {room.data(), room.size()};
}

std::span<const Token> MacroStore::keep(std::span<const Token> tokens, bool keep_spellings) {
  const std::span<Token> room = tokens_.take(tokens.size());
  if (!keep_spellings) {
    std::copy(tokens.begin(), tokens.end(), room.begin());
    return room;
  }
  // The lengths are summed first because take() gives one contiguous run per call.
  std::size_t length = 0;
  for (const Token& token : tokens) length += token.text.size();
  // One run of characters for all the spellings.
  const std::span<char> spelling = chars_.take(length);
  std::size_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    room[i] = tokens[i];
    std::copy(tokens[i].text.begin(), tokens[i].text.end(),
              spelling.begin() + static_cast<std::ptrdiff_t>(at));
    // The token copied whole above still views the caller's text; only this moves it to the
    // store's.
    room[i].text = std::string_view(spelling.data() + at, tokens[i].text.size());
    at += tokens[i].text.size();
  }
  return room;
}

MacroDefinition MacroStore::keep(const MacroDraft& draft, bool keep_spellings) {
  MacroDefinition kept;
  kept.name = keep_text(draft.name);
  kept.file = draft.file;
  kept.line = draft.line;
  kept.condition = draft.condition;
  // The parameters' names are not kept, only their number: the replacement refers to them by index
  // (`parameter_of`), as 0, -1, 1 for `F(a, b) a ## b`.
  kept.parameter_count = static_cast<std::uint32_t>(draft.parameters.size());
  kept.function_like = draft.function_like;
  kept.variadic = draft.variadic;
  kept.named_variadic = draft.named_variadic;
  kept.beside_function = draft.beside_function;
  kept.undone = draft.undone;
  const std::span<ReplacementToken> replacement = replacements_.take(draft.replacement.size());
  // Stays 0 when spellings are not kept, so that no characters are taken. For `a ## b` it is 4,
  // and the spellings start at 0, 1 and 3.
  std::size_t length = 0;
  if (keep_spellings) {
    for (const Token& token : draft.replacement) length += token.text.size();
  }
  const std::span<char> spelling = chars_.take(length);
  std::size_t at = 0;
  for (std::size_t i = 0; i < draft.replacement.size(); ++i) {
    const Token& token = draft.replacement[i];
    replacement[i] = ReplacementToken{token.text, token.kind, token.space_before};
    if (keep_spellings) {
      std::copy(token.text.begin(), token.text.end(),
                spelling.begin() + static_cast<std::ptrdiff_t>(at));
      replacement[i].text = std::string_view(spelling.data() + at, token.text.size());
      at += token.text.size();
    }
  }
  kept.replacement = replacement;
  const std::span<std::int32_t> indexes = indexes_.take(draft.parameter_of.size());
  std::copy(draft.parameter_of.begin(), draft.parameter_of.end(), indexes.begin());
  kept.parameter_of = indexes;
  kept.needs = needs_.take(draft.needs.size());
  for (std::size_t i = 0; i < draft.needs.size(); ++i) {
    // A need's name is copied whatever `keep_spellings` says, as the macro's own name is.
    kept.needs[i] = Need{keep_text(draft.needs[i].first), draft.needs[i].second};
  }
  return kept;
}

}  // namespace corvane::reader
