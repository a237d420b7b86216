// Fuzzes the scanning of one source file. The input is the file's bytes: they go through the
// DOS text conversion and trigraph replacement, the three passes and the name extraction.
// After each stage every byte must equal what the plain byte-at-a-time reference of that
// stage leaves, and every promise the stage makes about what it leaves is checked; the three
// passes run as one by scan_source must leave the same bytes again. The lines written are
// then read back, as a run on more threads reads the intermediate file's bytes, and must give
// one filled slot per definition line.
// The lowest bit of the last byte sets the -c switch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "corvane/table/def_table.h"
#include "corvane/table/name_lines.h"
#include "corvane/table/read_parts.h"
#include "scan/comments.h"
#include "scan/keywords.h"
#include "scan/names.h"
#include "scan/punctuation.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "scan/structure.h"
#include "scan/tokens.h"
#include "support/reference_passes.h"
#include "support/source_texts.h"

namespace corvane {
namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

// Checks what every pass promises: the text keeps its length and terminator, the bytes from
// the first NUL on are untouched, and each byte that changed is now `a` or `b`.
void require_only_written(const std::string& before, const SourceText& text, char a, char b) {
  require(text.bytes[text.length] == '\0');
  const std::size_t live = text.live().size();
  for (std::size_t i = 0; i < text.length; ++i) {
    const char now = text.bytes[i];
    if (now == before[i]) continue;
    require(i < live && (now == a || now == b));
  }
}

std::string snapshot(const SourceText& text) {
  return {text.bytes.get(), text.length};
}

// No quote and no line splice is left after the comments and literals are blanked.
void require_blanked(std::string_view live) {
  for (std::size_t i = 0; i < live.size(); ++i) {
    require(live[i] != '"' && live[i] != '\'');
    require(!(live[i] == '\\' && i + 1 < live.size() && live[i + 1] == '\n'));
  }
}

// The folded text is one line with no quote, '#' or punctuator other than the comma.
void require_folded(std::string_view live) {
  constexpr std::string_view kGone = "\t\n#\"'!%&*+-./:;<=>?[]^|~";
  require(live.find_first_of(kGone) == std::string_view::npos);
}

// The filtered text holds no parenthesis and no comma, and only the outermost braces: a '{'
// stays only where the depth before it is 0 or less, a '}' only where the depth after it is.
void require_filtered(std::string_view live) {
  require(live.find_first_of("(),") == std::string_view::npos);
  long depth = 0;
  for (const char c : live) {
    if (c == '{') {
      require(depth <= 0);
      ++depth;
    } else if (c == '}') {
      --depth;
      require(depth <= 0);
    }
  }
}

// Checks the lines written for one text and returns the number of definition lines.
int require_well_formed_lines(std::string_view lines) {
  int definitions = 0;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    require(end != std::string_view::npos);
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end + 1);
    require(line.size() >= 2);
    require(line[0] == '*' || line[0] == ' ');
    if (line[0] == '*') ++definitions;
    const std::string_view name = line.substr(1);
    for (const char c : name) require(!is_token_end(c));
    require(!is_keyword(name));
  }
  return definitions;
}

// Returns every byte of `text` with its terminator, the form the reference passes work on.
std::string with_terminator(const SourceText& text) {
  return {text.bytes.get(), text.length + 1};
}

void fuzz_one(std::string_view input) {
  const bool c_switch = !input.empty() && (static_cast<unsigned char>(input.back()) & 1U) != 0;

  MemoryReader raw(input);
  SourceText text;
  text.bytes = std::make_unique<char[]>(input.size() + 1);
  text.length = read_source(raw, {text.bytes.get(), input.size() + 1});
  require(text.length <= input.size());
  require(text.bytes[text.length] == '\0');
  require(std::string_view(text.bytes.get(), text.length).find('\x1A') == std::string_view::npos);
  std::string expected = reference::dos_text_of(input);
  require(snapshot(text) == expected);
  expected += '\0';
  const std::string loaded = snapshot(text);

  std::string before = loaded;
  blank_comments_and_literals(text, c_switch);
  reference::blank_comments_and_literals(expected, c_switch);
  require(with_terminator(text) == expected);
  require_only_written(before, text, ' ', ' ');
  require_blanked(text.live());

  before = snapshot(text);
  fold_punctuation(text);
  reference::fold_punctuation(expected);
  require(with_terminator(text) == expected);
  require_only_written(before, text, ' ', ',');
  require_folded(text.live());

  before = snapshot(text);
  filter_structure(text);
  reference::filter_structure(expected);
  require(with_terminator(text) == expected);
  require_only_written(before, text, ' ', ' ');
  require_filtered(text.live());

  SourceText whole = testing::source_text_of(loaded);
  scan_source(whole, c_switch);
  require(with_terminator(whole) == expected);

  before = snapshot(text);
  StringSink lines;
  const int defined = emit_names(text, lines);
  require(snapshot(text) == before);
  require(lines.str() == reference::emit_names(expected));
  require(defined == require_well_formed_lines(lines.str()));

  StringSink err;
  const std::optional<std::unique_ptr<DefTable>> table =
      read_def_table_on_threads(lines.str(), defined, "fuzz", 1, err);
  require(table.has_value() && *table != nullptr && err.str().empty());
  require((*table)->full());
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::fuzz_one({reinterpret_cast<const char*>(data), size});
  return 0;
}
