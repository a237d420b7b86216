/*
 * Resolves a name by layers, and the first layer that has an entry wins: the file's own
 * directives, then the command line, then the table's answer for this file. Command-line values
 * are cut into tokens and read like a #define line, so they yield the same kind of definition as
 * source macros. An entry with a null definition still counts as an answer, which is how an #undef
 * or -U hides what lies below it. The maps hold views and pointers, so the strings and definitions
 * behind them must stay in place.
 */
#include "corvane_graph/reader/macro_scope.h"

#include <algorithm>
#include <cctype>

namespace corvane::reader {

namespace {

bool identifier_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as identifier bytes, so a UTF-8 name stays one token.
  return std::isalnum(byte) != 0 || c == '_' || byte >= 0x80;
}

// Cuts a -D value into tokens: identifiers, numbers, literals, and one-byte punctuators.
std::vector<Token> tokens_of(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  bool space = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      space = true;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    TokenKind kind = TokenKind::kPunctuator;
    if (identifier_byte(c)) {
      kind = std::isdigit(static_cast<unsigned char>(c)) != 0 ? TokenKind::kNumber
                                                              : TokenKind::kIdentifier;
      while (end < text.size() && (identifier_byte(text[end]) || text[end] == '.')) ++end;
    } else if (c == '"' || c == '\'') {
      kind = c == '"' ? TokenKind::kString : TokenKind::kCharacter;
      while (end < text.size() && text[end] != c) end += text[end] == '\\' ? 2U : 1U;
      // An escape steps over two bytes, so a backslash at the very end can carry `end` past the
      // text; this clamps it, and otherwise takes in the closing quote.
      end = end < text.size() ? end + 1 : text.size();
    }
    Token token;
    token.text = text.substr(i, end - i);
    token.kind = kind;
    token.space_before = space;
    tokens.push_back(token);
    space = false;
    i = end;
  }
  return tokens;
}

}  // namespace

namespace {

// The macros a scope's command line holds: where it keeps what it makes of them.
struct CommandLineParts {
  std::deque<std::string>& made;
  MacroStore& store;
  std::deque<MacroDefinition>& owned;
  std::unordered_map<std::string_view, Macro>& map;
};

// Sets `name` in `parts` to a macro defined as `value`, or to none for nullopt.
void set_command_line(std::string_view name, const std::optional<std::string>& value,
                      std::uint32_t file, CommandLineParts& parts) {
  // The map's key and the tokens view these strings, so they go into a deque, whose elements do
  // not move when more are added at the end.
  const std::string& spelled = parts.made.emplace_back(name);
  if (!value) {
    parts.map[spelled] = Macro{nullptr, kNoMacro, true};
    return;
  }
  const std::string& body = parts.made.emplace_back(*value);
  std::vector<Token> line;
  // With the name as first token, a -D of N with value 4 reads as the line `N 4`, the form
  // read_definition also gets from own_definition.
  Token head;
  head.text = spelled;
  head.kind = TokenKind::kIdentifier;
  line.push_back(head);
  for (const Token& token : tokens_of(body)) line.push_back(token);
  MacroDefinition& definition =
      parts.owned.emplace_back(parts.store.keep(read_definition(line, file), false));
  parts.map[spelled] = Macro{&definition, kNoMacro, true};
}

// Adds the macros of the options' -D and -U to `parts`; the sources are read as C, so
// __cplusplus is known to be undefined.
void add_command_line(const PreprocessOptions& options, std::uint32_t file,
                      CommandLineParts parts) {
  parts.map["__cplusplus"] = Macro{nullptr, kNoMacro, true};
  for (const auto& [name, value] : options.defines) set_command_line(name, value, file, parts);
  // Undefines run last, so a name in both lists ends up undefined.
  for (const std::string& name : options.undefines) {
    set_command_line(name, std::nullopt, file, parts);
  }
}

}  // namespace

CommandLineMacros::CommandLineMacros(const PreprocessOptions& options) {
  add_command_line(options, 0, {spellings_, store_, owned_, macros_});
}

void make_command_line(PreprocessOptions& options) {
  // Call this once the defines and undefines are final: the shared macros do not follow later
  // changes. The unit's own macros are not included.
  options.command_line.reset();
  options.command_line = std::make_shared<const CommandLineMacros>(options);
}

MacroScope::MacroScope(const MacroTable& table, std::uint32_t file,
                       std::span<const std::uint32_t> visible, const PreprocessOptions& options,
                       std::deque<std::string>& made)
    : table_(table),
      file_(file),
      visible_(visible),
      undefined_prefixes_(options.undefined_prefixes) {
  CommandLineParts parts{made, store_, owned_, own_command_line_};
  if (!options.command_line) {
    add_command_line(options, file, parts);
  } else if (options.unit_macros.empty()) {
    // Nothing is copied here, so the shared macros must outlive this scope.
    command_line_ = &options.command_line->macros();
    return;
  } else {
    // The copied entries still point at definitions and spellings owned by the shared object; only
    // the map itself is private, so that the unit's macros can change it.
    own_command_line_ = options.command_line->macros();
  }
  // The unit's own -D and -U come after the run's.
  for (const auto& [name, value] : options.unit_macros) set_command_line(name, value, file, parts);
}

Macro MacroScope::lookup(std::string_view name) const {
  if (!local_.empty()) {
    const auto found = local_.find(name);
    if (found != local_.end()) return found->second;
  }
  if (!command_line_->empty()) {
    const auto found = command_line_->find(name);
    if (found != command_line_->end()) return found->second;
  }
  if (!table_.may_define(name)) return Macro{nullptr, kNoMacro, undefined_by_prefix(name)};
  // Misses are cached too, as kNoMacro. The key views the caller's bytes, which must outlive the
  // scope, and even this const method writes to the map.
  const auto [at, added] = elsewhere_.try_emplace(name, kNoMacro);
  if (added) at->second = table_.find_index_elsewhere(name, file_, visible_);
  const std::uint32_t index = at->second;
  if (index == kNoMacro) return Macro{nullptr, kNoMacro, undefined_by_prefix(name)};
  // A condition may use the value of a macro only the table defines (not its being defined).
  return Macro{&table_.at(index), index, true};
}

// A macro that only the table defines gives -1, though lookup returns it as certain: its value may
// be used, but not the fact that it is defined.
int MacroScope::defined(std::string_view name) const {
  const auto known = [](const Macro& macro) {
    if (!macro.certain) return -1;
    return macro.definition != nullptr ? 1 : 0;
  };
  if (const auto found = local_.find(name); found != local_.end()) return known(found->second);
  if (const auto found = command_line_->find(name); found != command_line_->end()) {
    return known(found->second);
  }
  // The prefix settles the matter only if the table has no such macro either; otherwise the answer
  // stays -1.
  if (!undefined_prefixes_.empty() && undefined_by_prefix(name) &&
      lookup(name).definition == nullptr) {
    return 0;
  }
  return -1;
}

bool MacroScope::undefined_by_prefix(std::string_view name) const {
  return std::any_of(undefined_prefixes_.begin(), undefined_prefixes_.end(),
                     [&](const std::string& prefix) { return name.starts_with(prefix); });
}

void MacroScope::set(std::string_view name, const Macro& macro) {
  local_[name] = macro;
}

// Nullopt differs from a Macro with a null definition: the latter records an #undef.
std::optional<Macro> MacroScope::own(std::string_view name) const {
  const auto found = local_.find(name);
  if (found == local_.end()) return std::nullopt;
  return found->second;
}

void MacroScope::restore(std::string_view name, const std::optional<Macro>& macro) {
  if (macro) {
    local_[name] = *macro;
  } else {
    // Erasing lets the lower layers show again; storing a null definition would hide them.
    local_.erase(name);
  }
}

Macro MacroScope::own_definition(std::string_view name, std::uint32_t file, std::uint32_t line,
                                 std::span<const Token> tokens) {
  const std::uint32_t index = table_.index_at(name, file, line);
  if (index != kNoMacro) return Macro{&table_.at(index), index, true};
  // Earlier Macro values point into `owned_`, and growing the deque leaves those definitions where
  // they are.
  return Macro{&owned_.emplace_back(store_.keep(read_definition(tokens, file), false)), kNoMacro,
               true};
}

}  // namespace corvane::reader
