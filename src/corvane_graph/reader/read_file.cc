#include "corvane_graph/reader/read_file.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "corvane_graph/model/name_table.h"
#include "corvane_graph/reader/lexer.h"
#include "corvane_graph/reader/parser.h"
#include "corvane_graph/sources/converted_text.h"

namespace corvane::reader {

std::vector<IncludeDirective> collect_includes(std::span<const Token> tokens) {
  std::vector<IncludeDirective> includes;
  // The file's own macros that name a file: `#define RAX_MALLOC_INCLUDE "rax_malloc.h"`.
  std::unordered_map<std::string_view, const Token*> names_of_files;
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::kDirective) continue;
    const Token& word = tokens[i + 1];
    const Token* path = &tokens[i + 2];
    if (word.kind == TokenKind::kIdentifier && word.text == "define" && i + 3 < tokens.size() &&
        path->kind == TokenKind::kIdentifier && tokens[i + 3].kind == TokenKind::kString &&
        (i + 4 == tokens.size() || tokens[i + 4].kind == TokenKind::kDirectiveEnd ||
         tokens[i + 4].kind == TokenKind::kDirective)) {
      names_of_files[path->text] = &tokens[i + 3];
      continue;
    }
    if (word.kind != TokenKind::kIdentifier ||
        (word.text != "include" && word.text != "include_next" && word.text != "import")) {
      continue;
    }
    // "path" or <path>, as the lexer gives a header name, or a macro of the file's own
    // that names one; a macro defined elsewhere is left.
    if (path->kind == TokenKind::kIdentifier) {
      const auto named = names_of_files.find(path->text);
      if (named == names_of_files.end()) continue;
      path = named->second;
    }
    if (path->kind != TokenKind::kString || path->text.size() < 2) continue;
    const char open = path->text.front();
    if ((open != '"' && open != '<') || path->text.back() != (open == '"' ? '"' : '>')) continue;
    IncludeDirective include;
    include.path = std::string(path->text.substr(1, path->text.size() - 2));
    include.angled = open == '<';
    include.line = tokens[i + 2].line;
    includes.push_back(std::move(include));
  }
  return includes;
}

std::vector<IncludeDirective> includes_read(std::vector<IncludeDirective> includes,
                                            std::span<const IncludeBranch> branches,
                                            std::uint32_t first, const MacroTable& table) {
  // Both are in text order, and a line holds one directive.
  std::size_t b = 0;
  const auto left_out = [&](const IncludeDirective& include) {
    while (b < branches.size() && branches[b].line < include.line) ++b;
    if (b == branches.size() || branches[b].line != include.line) return false;
    const IncludeBranch& branch = branches[b];
    if (branch.never) return true;
    const std::uint32_t condition =
        branch.condition < kUnknownCondition ? first + branch.condition : branch.condition;
    return table.truth(condition) == Truth::kFalse;
  };
  std::vector<IncludeDirective> kept;
  kept.reserve(includes.size());
  for (IncludeDirective& include : includes) {
    if (!left_out(include)) kept.push_back(std::move(include));
  }
  return kept;
}

namespace {

// Returns true when every token of `tokens` (lexed) belongs to a directive: preprocessed,
// they make no token but a condition's markers, and parsed, no name.
bool only_directives(std::span<const Token> tokens) {
  bool in_directive = false;
  for (const Token& token : tokens) {
    if (token.kind == TokenKind::kDirective) {
      in_directive = true;
    } else if (token.kind == TokenKind::kDirectiveEnd) {
      in_directive = false;
    } else if (!in_directive) {
      return false;
    }
  }
  return true;
}

}  // namespace

FileDirectives read_directives(std::string_view raw, std::uint32_t file) {
  const SourceText text = convert_source(raw);
  const Lexed lexed = lex(std::string_view(text.bytes.get(), text.length));
  FileDirectives directives;
  directives.macros = collect_file_macros(lexed.tokens, file);
  directives.includes = collect_includes(lexed.tokens);
  directives.directives_only = only_directives(lexed.tokens);
  if (directives.directives_only) directives.disk_lines = count_disk_lines(raw);
  // The text goes when this returns: the replacements and conditions keep copies of their
  // spellings.
  std::size_t size = 0;
  for (const MacroDraft& macro : directives.macros.definitions) {
    for (const Token& token : macro.replacement) size += token.text.size();
  }
  for (const std::vector<Token>& condition : directives.macros.conditions) {
    for (const Token& token : condition) size += token.text.size();
  }
  directives.spellings = std::make_unique<char[]>(size);
  char* at = directives.spellings.get();
  const auto keep = [&](std::vector<Token>& tokens) {
    for (Token& token : tokens) {
      std::copy(token.text.begin(), token.text.end(), at);
      token.text = std::string_view(at, token.text.size());
      at += token.text.size();
    }
  };
  for (MacroDraft& macro : directives.macros.definitions) keep(macro.replacement);
  for (std::vector<Token>& condition : directives.macros.conditions) keep(condition);
  return directives;
}

namespace {

// Returns the names of `tokens` (preprocessed, as `done` holds them, or a part of them whose
// left-as-written names are `unexpanded`) parsed, with the place of the first left so.
ScannedFile parse_part(std::span<const Token> tokens, std::span<const std::uint32_t> unexpanded,
                       std::uint32_t last_line, const MacroTable& table,
                       const PreprocessOptions& options) {
  ScannedFile scanned = parse(
      tokens, [&](std::uint32_t macro) -> std::string_view { return table.at(macro).name; },
      last_line, options.definers, unexpanded);
  if (!unexpanded.empty()) {
    const Token& first_left = tokens[unexpanded.front()];
    scanned.unexpanded = static_cast<std::uint32_t>(unexpanded.size());
    scanned.unexpanded_line = first_left.line;
    scanned.unexpanded_macro = std::string(first_left.text);
  }
  return scanned;
}

// Returns the line a body that `code` leaves open ends on: its last.
std::uint32_t last_line_of(std::string_view code) {
  return static_cast<std::uint32_t>(
      code.empty() ? 1 : 1 + std::count(code.begin(), code.end() - 1, '\n'));
}

// Adds to `scanned`, the facts of input `file` parsed, its disk lines, its includes and
// its own macros.
void finish(ScannedFile& scanned, std::uint32_t disk_lines, std::vector<IncludeDirective> includes,
            std::uint32_t file, const MacroTable& table) {
  scanned.disk_lines = disk_lines;
  scanned.includes = std::move(includes);
  // The file's own macros, as the table holds them from the first pass, by their names
  // among the file's distinct names; a name that is not one yet is added after them.
  const auto [first, last] = table.definitions_in(file);
  if (first == last) return;
  std::size_t more = 0;
  for (std::uint32_t m = first; m < last; ++m) more += table.at(m).name.size();
  scanned.bytes.reserve(scanned.bytes.size() + more);  // the views of it below stay put
  std::vector<std::uint32_t> starts(scanned.hashes.size(), 0);
  std::vector<std::uint32_t> lengths(scanned.hashes.size(), 0);
  for (const ScannedFile::Name& name : scanned.names) {
    starts[name.distinct] = name.offset;
    lengths[name.distinct] = name.length;
  }
  std::unordered_map<std::string_view, std::uint32_t> distinct;
  for (std::uint32_t d = 0; d < starts.size(); ++d) {
    distinct.emplace(std::string_view(scanned.bytes).substr(starts[d], lengths[d]), d);
  }
  for (std::uint32_t m = first; m < last; ++m) {
    const MacroDefinition& macro = table.at(m);
    const auto [at, added] =
        distinct.try_emplace(macro.name, static_cast<std::uint32_t>(scanned.hashes.size()));
    if (added) {
      starts.push_back(static_cast<std::uint32_t>(scanned.bytes.size()));
      lengths.push_back(static_cast<std::uint32_t>(macro.name.size()));
      scanned.bytes.append(macro.name);
      scanned.hashes.push_back(NameTable::hash_of(macro.name));
    }
    ScannedFile::Macro entry;
    entry.distinct = at->second;
    entry.offset = starts[at->second];
    entry.length = lengths[at->second];
    entry.line = macro.line;
    entry.function_like = macro.function_like;
    scanned.macros.push_back(entry);
  }
}

}  // namespace

ScannedFile facts_of(std::string_view raw, std::uint32_t file, const MacroTable& table,
                     std::span<const std::uint32_t> visible, const PreprocessOptions& options) {
  const SourceText text = convert_source(raw);
  const std::string_view code(text.bytes.get(), text.length);
  const Lexed lexed = lex(code);
  const Preprocessed done = preprocess(lexed.tokens, table, file, visible, options);
  // A body the file leaves open ends on its last line, as the classic scan ends it.
  ScannedFile scanned =
      parse_part(done.tokens, done.unexpanded, last_line_of(code), table, options);
  finish(scanned, count_disk_lines(raw), collect_includes(lexed.tokens), file, table);
  return scanned;
}

ScannedFile facts_of_directives(std::uint32_t disk_lines, std::vector<IncludeDirective> includes,
                                std::uint32_t file, const MacroTable& table,
                                const PreprocessOptions& options) {
  // Its directives make no name; the markers of its conditions, parsed, none either.
  ScannedFile scanned = parse_part({}, {}, 1, table, options);
  finish(scanned, disk_lines, std::move(includes), file, table);
  return scanned;
}

UnitReading read_in_context(std::string_view raw, std::uint32_t file, const MacroTable& table,
                            std::span<const std::uint32_t> visible,
                            const PreprocessOptions& options, UnitContext context,
                            const std::function<std::string(std::uint32_t header)>& header_bytes) {
  // Each header's text and tokens, read once, live until the parts are parsed.
  struct Header {
    SourceText text;
    Lexed lexed;
    std::uint32_t last_line = 1;
  };
  std::map<std::uint32_t, Header> headers;
  context.tokens = [&](std::uint32_t header) -> std::span<const Token> {
    auto [at, added] = headers.try_emplace(header);
    if (added) {
      at->second.text = convert_source(header_bytes(header));
      const std::string_view code(at->second.text.bytes.get(), at->second.text.length);
      at->second.lexed = lex(code);
      at->second.last_line = last_line_of(code);
    }
    return at->second.lexed.tokens;
  };
  const SourceText text = convert_source(raw);
  const std::string_view code(text.bytes.get(), text.length);
  const Lexed lexed = lex(code);
  const Preprocessed done = preprocess(lexed.tokens, table, file, visible, options, &context);
  UnitReading reading;
  if (done.files.empty()) {
    reading.facts = parse_part(done.tokens, done.unexpanded, last_line_of(code), table, options);
    finish(reading.facts, count_disk_lines(raw), collect_includes(lexed.tokens), file, table);
    return reading;
  }
  // Each file's tokens apart, in their order, with the names left as written among them.
  std::vector<std::uint32_t> order;  // the files, as first met
  std::unordered_map<std::uint32_t, std::pair<std::vector<Token>, std::vector<std::uint32_t>>>
      parts;
  std::size_t u = 0;
  for (std::size_t i = 0; i < done.tokens.size(); ++i) {
    const std::uint32_t owner = done.files[i];
    auto [at, added] = parts.try_emplace(owner);
    if (added) order.push_back(owner);
    while (u < done.unexpanded.size() && done.unexpanded[u] < i) ++u;
    if (u < done.unexpanded.size() && done.unexpanded[u] == i) {
      at->second.second.push_back(static_cast<std::uint32_t>(at->second.first.size()));
    }
    at->second.first.push_back(done.tokens[i]);
  }
  const auto& own = parts[file];
  reading.facts = parse_part(own.first, own.second, last_line_of(code), table, options);
  finish(reading.facts, count_disk_lines(raw), collect_includes(lexed.tokens), file, table);
  for (const std::uint32_t owner : order) {
    if (owner == file) continue;
    const auto& part = parts[owner];
    const auto found = headers.find(owner);
    const std::uint32_t last = found == headers.end() ? 1 : found->second.last_line;
    reading.headers.emplace_back(owner, parse_part(part.first, part.second, last, table, options));
  }
  return reading;
}

}  // namespace corvane::reader
