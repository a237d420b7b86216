/*
 * Turns the bytes of one C file into its names, includes and macros without expanding a macro. The
 * tokens are split first: directives are taken out and the remaining code goes to the parser, then
 * the #define names are joined to the distinct names the parse found. Conditions are not
 * evaluated, so all branches are read except what stands under a literal `#if 0`.
 */
#include "corvane_graph/reader/read_source.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/name_table.h"
#include "corvane_graph/reader/lexer.h"
#include "corvane_graph/reader/parser.h"

namespace corvane::reader {
namespace {

// The file's #include and #define directives, and its tokens without directives.
struct Plain {
  std::vector<Token> code;
  std::vector<IncludeDirective> includes;
  struct Define {
    // A view of the lexed text, which has to live until read_plain has copied the name.
    std::string_view name;
    std::uint32_t line = 0;
    bool function_like = false;
  };
  std::vector<Define> defines;
};

// Reads one directive, `d` the tokens after its '#'; `skipped` is the depth of the `#if 0`
// being dropped (0: none), `depth` that of the conditions open.
void take_directive(std::span<const Token> d, int& depth, int& skipped, Plain& plain) {
  if (d.empty() || d[0].kind != TokenKind::kIdentifier) return;
  const std::string_view word = d[0].text;
  if (word == "if" || word == "ifdef" || word == "ifndef") {
    ++depth;
    // depth is raised first, so skipped holds the level of this `#if 0`, counted from 1. Deeper
    // conditions still move depth: in `#if 0`, `#ifdef X`, `#endif`, `#endif` the first #endif
    // compares 1 with 2 and the skip goes on to the second. Just a lone `0` counts; code under
    // `#if (0)` is kept.
    if (skipped == 0 && word == "if" && d.size() == 2 && d[1].text == "0") skipped = depth;
    return;
  }
  if (word == "endif") {
    // Compared before depth drops, because skipped was recorded with this condition already
    // counted.
    if (skipped == depth) skipped = 0;
    if (depth > 0) --depth;
    return;
  }
  if (word == "else" || word == "elif") {
    // An #elif ends the skip without its condition being read.
    if (skipped == depth) skipped = 0;
    return;
  }
  // The condition words are handled above this test so that nesting is still tracked inside
  // dropped code.
  if (skipped != 0) return;
  if (word == "include" || word == "include_next" || word == "import") {
    if (d.size() < 2 || d[1].kind != TokenKind::kString || d[1].text.size() < 2) return;
    const std::string_view path = d[1].text;
    const bool angled = path.front() == '<';
    if (!angled && path.front() != '"') return;
    // For `"c.h"`, size 5, end is 4 and substr(1, 3) gives c.h; with the closing mark missing,
    // size and end are both 4 and the path is the same.
    const std::size_t end = path.back() == (angled ? '>' : '"') ? path.size() - 1 : path.size();
    plain.includes.push_back({std::string(path.substr(1, end - 1)), angled, d[0].line});
    return;
  }
  if (word == "define" && d.size() >= 2 && d[1].kind == TokenKind::kIdentifier) {
    // A function-like macro has its '(' right after its name.
    const bool function_like = d.size() >= 3 && d[2].text == "(" && !d[2].space_before;
    plain.defines.push_back({d[1].text, d[1].line, function_like});
  }
}

[[nodiscard]] Plain split_directives(std::span<const Token> tokens) {
  Plain plain;
  plain.code.reserve(tokens.size());
  int depth = 0;
  int skipped = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != TokenKind::kDirective) {
      if (skipped == 0) plain.code.push_back(tokens[k]);
      continue;
    }
    std::size_t end = k + 1;
    while (end < tokens.size() && tokens[end].kind != TokenKind::kDirectiveEnd) ++end;
    // The span leaves out both markers. Without an end marker, end is the token count and the
    // directive takes the rest of the file.
    take_directive(tokens.subspan(k + 1, end - k - 1), depth, skipped, plain);
    k = end;
  }
  return plain;
}

}  // namespace

ScannedFile read_plain(std::string_view raw) {
  const SourceText text = convert_source(raw);
  const std::string_view live = text.live();
  const Lexed lexed = lex(live);
  const Plain plain = split_directives(lexed.tokens);
  // The last byte is not counted, so a final newline starts no further line: two lines that each
  // end in a newline give 2.
  const auto last_line = static_cast<std::uint32_t>(
      live.empty() ? 1 : 1 + std::count(live.begin(), live.end() - 1, '\n'));
  ScannedFile scanned = parse(plain.code, {}, last_line);
  scanned.disk_lines = count_disk_lines(raw);
  scanned.includes = plain.includes;
  // The macros' names join the file's distinct names.
  std::unordered_map<std::string_view, std::uint32_t> distinct;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;  // offset, length
  for (const ScannedFile::Name& name : scanned.names) {
    if (places.size() <= name.distinct) places.resize(name.distinct + 1);
    places[name.distinct] = {name.offset, name.length};
  }
  const std::string owned = scanned.bytes;  // views of it stay put while `scanned` grows
  for (std::uint32_t i = 0; i < places.size(); ++i) {
    if (places[i].second == 0) continue;  // a name whose records were all dropped
    distinct.emplace(std::string_view(owned).substr(places[i].first, places[i].second), i);
  }
  for (const Plain::Define& define : plain.defines) {
    // The next free number is the size of hashes, so a new name must add its hash before the next
    // lookup. A macro defined twice, or named like something in the code, finds its earlier
    // number.
    auto [found, added] =
        distinct.try_emplace(define.name, static_cast<std::uint32_t>(scanned.hashes.size()));
    if (added) {
      scanned.bytes.append(define.name);
      scanned.hashes.push_back(NameTable::hash_of(define.name));
    }
    scanned.macros.push_back({found->second, define.line, define.function_like});
  }
  return scanned;
}

}  // namespace corvane::reader
