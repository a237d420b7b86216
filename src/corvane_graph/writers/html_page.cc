#include "corvane_graph/writers/html_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/model/unused.h"
#include "corvane_graph/writers/gzip.h"
#include "corvane_graph/writers/page_template.h"
#include "corvane_graph/writers/unused_writer.h"
#include "corvane_graph/writers/utf8.h"
#include "pipeline/run_in_order.h"
#include "platform/input_files.h"

namespace corvane {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// Returns `n` folded onto the numbers from 0: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
std::uint64_t zigzag(std::int64_t n) {
  return n < 0 ? (static_cast<std::uint64_t>(-(n + 1)) << 1) | 1U
               : static_cast<std::uint64_t>(n) << 1;
}

void write_number(std::int64_t n, ByteSink& out) {
  std::array<char, 24> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
  out.write(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

// Writes `text` with the characters of HTML markup as entities, for the page's title.
void write_html_text(std::string_view text, ByteSink& out) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out.write("&amp;");
        break;
      case '<':
        out.write("&lt;");
        break;
      case '>':
        out.write("&gt;");
        break;
      case '"':
        out.write("&quot;");
        break;
      case '\'':
        out.write("&#39;");
        break;
      default:
        out.put(c);
    }
  }
}

// Writes `bytes` as base64, which stands in a script element of plain text as it is.
void write_base64(std::string_view bytes, ByteSink& out) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    const std::array<char, 4> quad{kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63],
                                   kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    out.write(std::string_view(quad.data(), 4));
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = byte(i) << 16;
    out.put(kAlphabet[v >> 18]);
    out.put(kAlphabet[(v >> 12) & 63]);
    out.write("==");
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
    out.put(kAlphabet[v >> 18]);
    out.put(kAlphabet[(v >> 12) & 63]);
    out.put(kAlphabet[(v >> 6) & 63]);
    out.put('=');
  }
}

// The page's data, written straight from the graph: no JSON document is held or read back.
class PageData {
 public:
  PageData(const CallGraph& graph, const PageOptions& options, ByteSink& out)
      : g_(graph), o_(options), out_(out) {}

  void write();

 private:
  void key(std::string_view k) {
    out_.put(first_ ? '{' : ',');
    first_ = false;
    out_.put('"');
    out_.write(k);
    out_.write("\":");
  }
  void string(std::string_view utf8) { write_script_safe_string(utf8, out_); }
  // Writes the column of `count` numbers that `at(i)` gives as one string of base64 digits,
  // each number five bits a digit, lowest first, every digit but its last from the upper
  // half of the alphabet: a third of the bytes of JSON numbers, read by a loop, not a parser.
  template <typename At>
  void column(std::string_view k, std::size_t count, At at) {
    key(k);
    out_.put('"');
    for (std::size_t i = 0; i < count; ++i) digits(static_cast<std::uint64_t>(at(i)));
    out_.put('"');
  }
  void digits(std::uint64_t v) {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (v >= 32) {
      out_.put(kDigits[32 + (v & 31U)]);
      v >>= 5;
    }
    out_.put(kDigits[v]);
  }
  // Returns the text of `bytes` as the page shows it, and sets `hex` when it is not their
  // own (they are no UTF-8, or do not decode).
  std::string shown(std::string_view bytes, bool name, std::string& hex) const;
  void names();
  // Writes member `k`: the pairs (index, hex bytes) of the entries that are not UTF-8.
  void hex_pairs(std::string_view k, const std::vector<std::pair<std::size_t, std::string>>& hexes);
  void files();
  // Writes what the graph tells beyond the direct calls, each member only when some entry
  // has it: static and conditional definitions, the macros that made definitions and calls,
  // conditional calls, indirect calls and references.
  void facts(const std::vector<std::uint32_t>& direct);
  void definition_facts();
  void line_facts(const std::vector<std::uint32_t>& direct);
  void indirect_calls_and_references();
  // Writes what --unused lists, in its order: (function, reason) and the reasons' texts.
  void unused_functions();
  void macro_table();
  // Returns the index in "macros" of the macro `name`, adding it at its first use.
  std::size_t macro(NameId name);
  // Writes member `k`: the ascending numbers `ids`, each as its difference from the one before.
  void ascending(std::string_view k, const std::vector<std::size_t>& ids);
  // Writes member `k`: the pairs (key, value), keys ascending, each key as its difference from
  // the one before.
  void ascending_pairs(std::string_view k,
                       const std::vector<std::pair<std::size_t, std::size_t>>& pairs);

  const CallGraph& g_;
  const PageOptions& o_;
  ByteSink& out_;
  bool first_ = true;
  std::vector<NameId> macros_;  // the macros named by the data, in first use
  std::unordered_map<NameId, std::size_t> macro_index_;
};

// Returns the text that names `grouping` on the command line.
std::string grouping_text(const Grouping& grouping) {
  if (grouping.by_file) return "file";
  if (grouping.directories == kNoId) return "dir";
  return "dir:" + std::to_string(grouping.directories);
}

std::size_t PageData::macro(NameId name) {
  const auto [at, added] = macro_index_.try_emplace(name, macros_.size());
  if (added) macros_.push_back(name);
  return at->second;
}

void PageData::ascending(std::string_view k, const std::vector<std::size_t>& ids) {
  if (ids.empty()) return;
  column(k, ids.size(), [&](std::size_t i) { return ids[i] - (i == 0 ? 0 : ids[i - 1]); });
}

void PageData::ascending_pairs(std::string_view k,
                               const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  if (pairs.empty()) return;
  column(k, 2 * pairs.size(), [&](std::size_t i) {
    const std::size_t j = i / 2;
    if (i % 2 == 1) return pairs[j].second;
    return pairs[j].first - (j == 0 ? 0 : pairs[j - 1].first);
  });
}

void PageData::facts(const std::vector<std::uint32_t>& direct) {
  definition_facts();
  line_facts(direct);
  indirect_calls_and_references();
  unused_functions();
  macro_table();
}

void PageData::definition_facts() {
  std::vector<std::size_t> statics;
  std::vector<std::size_t> conditionals;
  std::vector<std::pair<std::size_t, std::size_t>> vias;     // (function, macro)
  std::vector<std::pair<std::size_t, std::size_t>> unowned;  // (function, references)
  for (std::size_t f = 0; f < g_.functions.size(); ++f) {
    const Function& fn = g_.functions[f];
    if (fn.is_static) statics.push_back(f);
    if (fn.conditional) conditionals.push_back(f);
    if (fn.via != kNoId) vias.emplace_back(f, macro(fn.via));
    if (f < g_.unowned_references.size() && g_.unowned_references[f] != 0) {
      unowned.emplace_back(f, g_.unowned_references[f]);
    }
  }
  ascending("static", statics);
  ascending("condFns", conditionals);
  ascending_pairs("fnVia", vias);
  ascending_pairs("unowned", unowned);
  // The undefined names that are macros left as written: (node, macro).
  std::vector<std::pair<std::size_t, std::size_t>> macro_names;
  for (std::size_t u = 0; u < g_.undefined.size(); ++u) {
    if (g_.undefined[u].macro == kNoId) continue;
    macro_names.emplace_back(g_.functions.size() + u, macro(g_.undefined[u].name));
  }
  ascending_pairs("undefMacro", macro_names);
}

// The lines of the direct calls, numbered as the page numbers them (in the order of "at"):
// those made by a macro, and those a condition may exclude.
void PageData::line_facts(const std::vector<std::uint32_t>& direct) {
  const bool with_vias = g_.call_via.size() == g_.call_lines.size();
  const bool with_conditions = g_.call_conditional.size() == g_.call_lines.size();
  std::vector<std::pair<std::size_t, std::size_t>> vias;  // (line, macro)
  std::vector<std::size_t> conditional;
  std::size_t line = 0;
  for (const std::uint32_t c : direct) {
    const Callee& callee = g_.callees[c];
    for (std::uint32_t i = callee.lines_begin; i < callee.lines_end; ++i, ++line) {
      if (with_vias && g_.call_via[i] != kNoId) vias.emplace_back(line, macro(g_.call_via[i]));
      if (with_conditions && g_.call_conditional[i] != 0) conditional.push_back(line);
    }
  }
  ascending_pairs("callVia", vias);
  ascending("condCalls", conditional);
}

// Indirect calls: (function's difference, name, lines, each line less the function's);
// references: (function's difference, the definition referred to).
void PageData::indirect_calls_and_references() {
  std::vector<std::uint64_t> indirect;
  std::vector<std::string_view> names;
  std::unordered_map<NameId, std::size_t> name_index;
  std::vector<std::pair<std::size_t, std::size_t>> references;
  std::size_t last_indirect = 0;
  for (std::size_t f = 0; f < g_.functions.size(); ++f) {
    for (const Callee& c : g_.calls_of(static_cast<FunctionId>(f))) {
      if (c.kind == CallKind::kIndirect) {
        const auto [at, added] = name_index.try_emplace(c.name, names.size());
        if (added) names.push_back(g_.names[c.name]);
        indirect.push_back(f - last_indirect);
        last_indirect = f;
        indirect.push_back(at->second);
        indirect.push_back(c.lines_end - c.lines_begin);
        for (const std::uint32_t l : g_.lines_of(c)) {
          indirect.push_back(zigzag(std::int64_t{l} - std::int64_t{g_.functions[f].line}));
        }
      } else if (c.kind == CallKind::kReference && c.target != kNoId) {
        references.emplace_back(f, c.target);
      }
    }
  }
  if (!indirect.empty()) {
    std::string hex;
    key("indirectNames");
    out_.put('[');
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out_.put(',');
      string(shown(names[i], true, hex));
    }
    out_.put(']');
    column("indirect", indirect.size(), [&](std::size_t i) { return indirect[i]; });
  }
  ascending_pairs("refs", references);
}

void PageData::unused_functions() {
  // Only a graph with its callers indexed (as the builder makes it) tells what is unused.
  if (g_.caller_offsets.size() != g_.functions.size() + 1) return;
  const std::vector<UnusedFunction> unused = find_unused(g_);
  if (unused.empty()) return;
  std::vector<std::string_view> reasons;
  std::vector<std::size_t> reason_of(unused.size());
  for (std::size_t i = 0; i < unused.size(); ++i) {
    const std::string_view why =
        unused_reason(g_.functions[unused[i].function], unused[i].certainty);
    const auto at = std::find(reasons.begin(), reasons.end(), why);
    reason_of[i] = static_cast<std::size_t>(at - reasons.begin());
    if (at == reasons.end()) reasons.push_back(why);
  }
  key("unusedWhy");
  out_.put('[');
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) out_.put(',');
    string(reasons[i]);
  }
  out_.put(']');
  column("unused", 2 * unused.size(), [&](std::size_t i) -> std::size_t {
    return i % 2 == 0 ? unused[i / 2].function : reason_of[i / 2];
  });
}

void PageData::macro_table() {
  if (macros_.empty()) return;
  // The macros, each with where it is defined (its first definition): file + 1 and line, or
  // 0 and 0 when no input defines it.
  std::string hex;
  key("macros");
  out_.put('[');
  for (std::size_t i = 0; i < macros_.size(); ++i) {
    if (i > 0) out_.put(',');
    string(shown(g_.names[macros_[i]], true, hex));
  }
  out_.put(']');
  std::unordered_map<NameId, const MacroInfo*> defined;
  for (const MacroInfo& m : g_.macros) defined.try_emplace(m.name, &m);
  column("macroAt", 2 * macros_.size(), [&](std::size_t i) -> std::uint64_t {
    const auto at = defined.find(macros_[i / 2]);
    if (at == defined.end()) return 0;
    return i % 2 == 0 ? std::uint64_t{at->second->file} + 1 : at->second->line;
  });
}

std::string PageData::shown(std::string_view bytes, bool name, std::string& hex) const {
  hex.clear();
  if (name && o_.decoder != nullptr) {
    if (const Result<std::string> decoded = o_.decoder->decode(bytes)) return *decoded;
  } else if (is_utf8(bytes)) {
    return std::string(bytes);
  }
  hex = to_hex(bytes);
  return to_utf8_lossy(bytes);
}

// "names": the defined functions' names, then the undefined names'; "nameHex": the bytes of
// those that are not shown as they stand, as [node, hex, ...].
void PageData::names() {
  std::vector<std::pair<std::size_t, std::string>> hexes;
  std::string hex;
  key("names");
  out_.put('[');
  std::size_t node = 0;
  const auto put = [&](NameId name) {
    if (node > 0) out_.put(',');
    string(shown(g_.names[name], true, hex));
    if (!hex.empty()) hexes.emplace_back(node, hex);
    ++node;
  };
  for (const Function& f : g_.functions) put(f.name);
  for (const UndefinedName& u : g_.undefined) put(u.name);
  out_.put(']');
  hex_pairs("nameHex", hexes);
}

void PageData::hex_pairs(std::string_view k,
                         const std::vector<std::pair<std::size_t, std::string>>& hexes) {
  key(k);
  out_.put('[');
  for (std::size_t i = 0; i < hexes.size(); ++i) {
    if (i > 0) out_.put(',');
    write_number(static_cast<std::int64_t>(hexes[i].first), out_);
    out_.put(',');
    string(hexes[i].second);
  }
  out_.put(']');
}

void PageData::files() {
  std::vector<std::pair<std::size_t, std::string>> hexes;
  std::string hex;
  key("paths");
  out_.put('[');
  for (std::size_t i = 0; i < g_.files.size(); ++i) {
    if (i > 0) out_.put(',');
    string(shown(g_.files[i].path, false, hex));
    if (!hex.empty()) hexes.emplace_back(i, hex);
  }
  out_.put(']');
  hex_pairs("pathHex", hexes);
  // The lines of each file plus one; 0 for a skipped one, whose reason is in "reasons".
  column("fileLines", g_.files.size(), [&](std::size_t i) {
    return g_.files[i].scanned() ? std::uint64_t{g_.files[i].lines} + 1 : 0;
  });
  // The functions of each file: they come file by file.
  std::vector<std::uint32_t> per_file(g_.files.size());
  for (const Function& f : g_.functions) ++per_file[f.file];
  column("fileFunctions", per_file.size(), [&](std::size_t i) { return per_file[i]; });
  key("reasons");
  out_.put('[');
  bool first = true;
  for (std::size_t i = 0; i < g_.files.size(); ++i) {
    if (g_.files[i].scanned()) continue;
    if (!first) out_.put(',');
    first = false;
    write_number(static_cast<std::int64_t>(i), out_);
    out_.put(',');
    string(to_utf8_lossy(g_.files[i].reason));
  }
  out_.put(']');
  if (o_.link.find("{abspath}") != std::string::npos) {
    key("absPaths");
    out_.put('[');
    for (std::size_t i = 0; i < g_.files.size(); ++i) {
      if (i > 0) out_.put(',');
      std::error_code unknown;
      const std::filesystem::path path(g_.files[i].path);
      std::filesystem::path absolute = std::filesystem::absolute(path, unknown);
      if (unknown) absolute = path;
      string(to_utf8_lossy(absolute.lexically_normal().generic_string()));
    }
    out_.put(']');
  }
}

void PageData::write() {
  key("schema");
  string("corvane-graph-page");
  key("version");
  write_number(2, out_);
  key("generator");
  string(to_utf8_lossy(o_.generator));
  key("title");
  string(to_utf8_lossy(o_.title.empty() ? default_page_title(g_) : o_.title));
  key("link");
  string(to_utf8_lossy(o_.link));
  key("lineComments");
  out_.write(o_.line_comments ? "true" : "false");
  key("sources");
  out_.write(o_.embed_sources ? "true" : "false");
  files();
  names();
  if (o_.group) {
    key("group");
    string(grouping_text(*o_.group));
  }
  const std::size_t F = g_.functions.size();
  column("fnLine", F, [&](std::size_t f) { return g_.functions[f].line; });
  // The direct calls of each function, one per distinct name: how many, then for each the
  // node it goes to (an undefined name u is node F + u), how many lines it is made at and
  // those lines, less the line of the function (folded, in case a hand-made graph has one
  // before). Indirect calls and references stand apart (see facts()).
  std::vector<std::uint32_t> direct;
  std::vector<std::uint32_t> per_function(F);
  for (std::size_t f = 0; f < F; ++f) {
    const Function& fn = g_.functions[f];
    for (std::uint32_t c = fn.callees_begin; c < fn.callees_end; ++c) {
      if (g_.callees[c].kind != CallKind::kDirect) continue;
      direct.push_back(c);
      ++per_function[f];
    }
  }
  column("nCalls", F, [&](std::size_t f) { return per_function[f]; });
  column("to", direct.size(), [&](std::size_t i) {
    const Callee& callee = g_.callees[direct[i]];
    return callee.target == kNoId ? F + callee.undefined : std::size_t{callee.target};
  });
  column("nLines", direct.size(), [&](std::size_t i) {
    return g_.callees[direct[i]].lines_end - g_.callees[direct[i]].lines_begin;
  });
  key("at");
  out_.put('"');
  {
    std::size_t i = 0;
    for (std::size_t f = 0; f < F; ++f) {
      const std::int64_t base = g_.functions[f].line;
      for (std::uint32_t k = 0; k < per_function[f]; ++k, ++i) {
        for (const std::uint32_t line : g_.lines_of(g_.callees[direct[i]])) {
          digits(zigzag(std::int64_t{line} - base));
        }
      }
    }
  }
  out_.put('"');
  facts(direct);
  // The roots, each as its difference from the one before (folded).
  column("roots", g_.roots.size(), [&](std::size_t i) {
    return zigzag(std::int64_t{g_.roots[i]} - (i == 0 ? 0 : std::int64_t{g_.roots[i - 1]}));
  });
  key("duplicates");
  out_.put('[');
  for (std::size_t d = 0; d < g_.duplicates.size(); ++d) {
    if (d > 0) out_.put(',');
    out_.put('[');
    const std::span<const FunctionId> ids = g_.definitions_of(g_.duplicates[d]);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) out_.put(',');
      write_number(ids[i], out_);
    }
    out_.put(']');
  }
  out_.put(']');
  key("summary");
  const std::size_t scanned = g_.scanned_count();
  out_.write("{\"files\":");
  write_number(static_cast<std::int64_t>(scanned), out_);
  out_.write(",\"skipped\":");
  write_number(static_cast<std::int64_t>(g_.files.size() - scanned), out_);
  out_.write(",\"functions\":");
  write_number(static_cast<std::int64_t>(F), out_);
  out_.write(",\"calls\":");
  write_number(static_cast<std::int64_t>(direct.size()), out_);
  out_.write(",\"undefined\":");
  write_number(static_cast<std::int64_t>(g_.undefined.size()), out_);
  out_.write("}}");
}

// Writes one line per file: the base64 of its bytes as gzip, read again from disk; an empty
// line for a file skipped or no longer readable. Files are read and compressed on workers.
void write_sources(const CallGraph& graph, std::size_t threads, ByteSink& out) {
  // At most 64 MB of files in flight; a larger file is read alone.
  const pipeline::Window window{.threads = threads <= 1 ? 0 : threads,
                                .items = 4 * std::max<std::size_t>(threads, 1),
                                .bytes = std::size_t{64} << 20};
  pipeline::run_in_order(
      graph.files.size(), window,
      [&](std::size_t index, pipeline::JobContext& job) {
        const GraphFile& file = graph.files[index];
        if (!file.scanned()) return std::string();
        const Result<PathFacts> facts = examine_path(file.path);
        const std::uint64_t size = facts ? facts->size : 0;
        // False only when the run is stopping; the result is not used then.
        if (!job.reserve(size > SIZE_MAX ? 0 : static_cast<std::size_t>(size))) {
          return std::string();
        }
        const Result<WholeFile> whole = read_whole_file(file.path);
        if (!whole) return std::string();
        StringSink text;
        write_base64(gzip(whole->contents.bytes()), text);
        return std::string(text.str());
      },
      [&](std::size_t index, std::string&& text) {
        if (index > 0) out.put('\n');
        out.write(text);
      });
}

}  // namespace

void write_script_safe_string(std::string_view text, ByteSink& out) {
  out.put('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(c);
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      out.write("\\u00");
      out.put(kHexDigits[b >> 4]);
      out.put(kHexDigits[b & 15]);
    } else if (b == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      out.write(text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029");
      i += 2;
    } else {
      out.put(c);
    }
  }
  out.put('"');
}

std::string default_page_title(const CallGraph& graph) {
  // The leading directories that every file's path shares, as its parts between slashes.
  std::vector<std::string_view> common;
  bool first = true;
  for (const GraphFile& f : graph.files) {
    std::string_view rest = f.path;
    const std::size_t slash = rest.rfind('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash + 1);
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
      const std::size_t end = rest.find('/');
      parts.push_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    if (first) {
      common = std::move(parts);
      first = false;
      continue;
    }
    std::size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    common.resize(n);
  }
  if (first) return "corvane-graph";
  std::string dir;
  for (std::size_t i = 0; i < common.size(); ++i) {
    if (i > 0) dir += '/';
    dir += common[i];
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // "." or no directory at all: the current directory, by its name.
  if (dir.empty() || dir == "." || dir == ".." || dir.ends_with("/.") || dir.ends_with("/..")) {
    std::error_code unknown;
    const std::filesystem::path here =
        std::filesystem::absolute(dir.empty() ? std::string(".") : dir, unknown).lexically_normal();
    std::filesystem::path name = here.filename();
    if (name.empty()) name = here.parent_path().filename();
    const std::string text = unknown ? std::string() : name.generic_string();
    return text.empty() ? "corvane-graph" : text;
  }
  return dir;
}

bool write_html_page(const CallGraph& graph, const PageOptions& options, ByteSink& out) {
  const std::string title =
      to_utf8_lossy(options.title.empty() ? default_page_title(graph) : options.title);
  for (const PagePiece& piece : page_pieces()) {
    out.write(piece.text);
    switch (piece.slot) {
      case PageSlot::kTitle:
        write_html_text(title, out);
        break;
      case PageSlot::kGraphData:
        PageData(graph, options, out).write();
        break;
      case PageSlot::kSourceData:
        if (options.embed_sources) write_sources(graph, options.threads, out);
        break;
      case PageSlot::kEnd:
        break;
    }
  }
  return out.flush();
}

}  // namespace corvane
