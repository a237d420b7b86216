// The JSON values of corvane-graph's writers: a streamed text of objects, arrays, keys,
// strings and numbers, with names and paths kept whole when they are not UTF-8. Shared by
// the JSON document and the JSON Lines stream.
#pragma once

#include <rapidjson/writer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/writers/call_facts.h"
#include "corvane_graph/writers/json_writer.h"
#include "corvane_graph/writers/macro_insides.h"
#include "corvane_graph/writers/utf8.h"
#include "platform/text_decoder.h"

namespace corvane::json_text {

// RapidJSON's output stream over a ByteSink: the document is streamed, never held.
class SinkStream {
 public:
  using Ch = char;
  explicit SinkStream(ByteSink& sink) : sink_(sink) {}
  void Put(char c) { sink_.put(c); }
  void write(std::string_view text) { sink_.write(text); }
  void Flush() {}

 private:
  ByteSink& sink_;
};

using Writer = rapidjson::Writer<SinkStream>;

// RapidJSON writes every string, key and number (its escaping and number formatting); the
// nesting is kept here. RapidJSON 1.1's writer keeps its nesting on a stack whose first push
// does arithmetic on a null pointer, which the sanitizers reject; its writer is therefore
// used for one value at a time, never for an object or array.
class JsonText {
 public:
  // `insides` is the graph's index of macro insides when another text has made it (a
  // piece of a document shares the whole's); else this text makes it.
  JsonText(const CallGraph& graph, const TextDecoder* decoder, ByteSink& out,
           std::shared_ptr<const MacroInsides> insides = nullptr)
      : graph_(graph),
        insides_(insides ? std::move(insides) : std::make_shared<const MacroInsides>(graph)),
        decoder_(decoder),
        stream_(out),
        w_(stream_) {}

  // Writes the separator that goes before the next member or element.
  void next() {
    if (!first_.empty()) {
      if (!first_.back()) stream_.Put(',');
      first_.back() = false;
    }
  }
  void open(char bracket) {
    next();
    stream_.Put(bracket);
    first_.push_back(true);
  }
  void close(char bracket) {
    first_.pop_back();
    stream_.Put(bracket);
  }
  void start_object() { open('{'); }
  void end_object() { close('}'); }
  void start_array() { open('['); }
  void end_array() { close(']'); }
  // Keys are this writer's own plain ASCII words, never data: written as they stand.
  void key(std::string_view k) {
    next();
    stream_.Put('"');
    stream_.write(k);
    stream_.write("\":");
    first_.back() = true;  // the value takes no separator
  }
  void string(std::string_view s) {
    next();
    w_.Reset(stream_);
    w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  }
  void uint64(std::uint64_t n) {
    next();
    w_.Reset(stream_);
    w_.Uint64(n);
  }
  void uint32(std::uint32_t n) { uint64(n); }
  void boolean(bool b) {
    next();
    w_.Reset(stream_);
    w_.Bool(b);
  }
  void null() {
    next();
    w_.Reset(stream_);
    w_.Null();
  }
  void id(std::uint32_t n) { uint32(n); }
  // Writes member `k` holding `bytes`: as they are when UTF-8, else with each bad byte
  // replaced and the bytes themselves in `k`_hex.
  void bytes_member(std::string_view k, std::string_view bytes);
  void name_member(NameId name);
  // Writes `name` as a string value: decoded as names are, bad bytes replaced.
  void name_string(NameId name);
  void id_array(std::span<const std::uint32_t> ids);
  // Writes the members of call `c`: the callee's name, its kind when not direct, where it
  // goes, its lines and, with `columns`, their columns; then, where they say something, the
  // macro and the condition of each call and the other definitions it could bind to.
  void call_members(const Callee& c, bool columns);
  // Writes the members of function `f` that say where and how it was defined: its id,
  // name, file and line, its end line with `locations`, and its linkage, condition and
  // macro where they say something.
  void definition_members(FunctionId f, bool locations);
  // Writes the file-scope references to `f`, when there are some.
  void file_scope_member(FunctionId f);
  // Writes the members of macro `m`.
  void macro_members(const MacroInfo& m);
  // Writes the members that say what part of the graph `cut` asks for, into an open object.
  void selection_members(const JsonCut& cut);
  // Writes the members that open a document: its schema, version, generator and options.
  void header_members(const JsonOptions& options);
  // Writes the members of file `i`.
  void file_members(FileId i);
  // Writes the counts of the whole graph.
  void summary_members();

  const CallGraph& graph_;
  std::shared_ptr<const MacroInsides> insides_;  // which calls the trees fold into macros
  const TextDecoder* decoder_;                   // decodes names, or null to keep their bytes
  SinkStream stream_;
  Writer w_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
};

inline void JsonText::bytes_member(std::string_view k, std::string_view bytes) {
  key(k);
  if (is_utf8(bytes)) {
    string(bytes);
    return;
  }
  string(to_utf8_lossy(bytes));
  key(std::string(k) + "_hex");
  string(to_hex(bytes));
}

inline void JsonText::name_member(NameId name) {
  const std::string_view bytes = graph_.names[name];
  if (decoder_ != nullptr) {
    if (const Result<std::string> decoded = decoder_->decode(bytes)) {
      key("name");
      string(*decoded);
      return;
    }
    key("name");
    string(to_utf8_lossy(bytes));
    key("name_hex");
    string(to_hex(bytes));
    return;
  }
  bytes_member("name", bytes);
}

inline void JsonText::name_string(NameId name) {
  const std::string_view bytes = graph_.names[name];
  if (decoder_ != nullptr) {
    if (const Result<std::string> decoded = decoder_->decode(bytes)) {
      string(*decoded);
      return;
    }
  }
  string(to_utf8_lossy(bytes));
}

inline void JsonText::id_array(std::span<const std::uint32_t> ids) {
  start_array();
  for (const std::uint32_t n : ids) id(n);
  end_array();
}

inline void JsonText::call_members(const Callee& c, bool columns) {
  name_member(c.name);
  if (c.kind != CallKind::kDirect) {
    key("kind");
    string(c.kind == CallKind::kIndirect ? "indirect" : "reference");
  }
  key("to");
  if (c.target == kNoId) {
    null();
    if (c.kind == CallKind::kDirect) {
      key("undefined");
      id(c.undefined);
    }
  } else {
    id(c.target);
  }
  key("lines");
  id_array(graph_.lines_of(c));
  if (columns) {
    key("columns");
    id_array(graph_.columns_of(c));
  }
  if (call_facts::any_via(graph_, c)) {
    key("via");
    start_array();
    for (const NameId m : call_facts::vias(graph_, c)) {
      if (m == kNoId) {
        null();
      } else {
        name_string(m);
      }
    }
    end_array();
  }
  // A flag for each call, beside its lines, when some call has it.
  const auto flags = [&](std::string_view name, auto has) {
    const std::uint32_t count = c.lines_end - c.lines_begin;
    bool any = false;
    for (std::uint32_t i = 0; i < count && !any; ++i) any = has(graph_, c, i);
    if (!any) return;
    key(name);
    start_array();
    for (std::uint32_t i = 0; i < count; ++i) boolean(has(graph_, c, i));
    end_array();
  };
  flags("conditional", call_facts::conditional);
  flags("left_out", call_facts::left_out);
  flags("unexpanded", call_facts::unexpanded);
  flags("folded", [&](const CallGraph&, const Callee& call, std::uint32_t i) {
    return insides_->folded(call, i);
  });
  if (c.candidates_end > c.candidates_begin) {
    key("candidates");
    id_array(graph_.candidates_of(c));
  }
}

inline void JsonText::definition_members(FunctionId f, bool locations) {
  const Function& fn = graph_.functions[f];
  key("id");
  id(f);
  name_member(fn.name);
  key("file");
  id(fn.file);
  key("line");
  uint32(fn.line);
  if (locations) {
    key("end_line");
    uint32(fn.end_line);
  }
  if (fn.is_static) {
    key("static");
    boolean(true);
  }
  if (fn.conditional) {
    key("conditional");
    boolean(true);
  }
  if (fn.left_out) {
    key("left_out");
    boolean(true);
  }
  if (fn.via != kNoId) {
    key("via");
    name_string(fn.via);
  }
}

inline void JsonText::file_scope_member(FunctionId f) {
  if (const std::uint32_t n = call_facts::file_scope_references(graph_, f); n > 0) {
    key("file_scope_references");
    uint32(n);
  }
}

inline void JsonText::macro_members(const MacroInfo& m) {
  name_member(m.name);
  key("file");
  id(m.file);
  key("line");
  uint32(m.line);
  key("function_like");
  boolean(m.function_like);
}

inline void JsonText::selection_members(const JsonCut& cut) {
  key("direction");
  string(cut.callers ? "callers" : "callees");
  if (cut.start.empty()) {
    key("start");
    null();
  } else {
    bytes_member("start", cut.start);
  }
  key("starts");
  if (cut.functions.empty() && cut.undefined == kNoId && cut.macro == nullptr) {
    id_array(graph_.roots);
  } else {
    id_array(cut.functions);
  }
  key("undefined");
  if (cut.undefined == kNoId) {
    null();
  } else {
    id(cut.undefined);
  }
  key("depth");
  if (cut.depth == kNoId) {
    null();
  } else {
    uint32(cut.depth);
  }
  if (cut.macro != nullptr) {
    // Its definitions (in "macros", the most used first), the functions using it and what
    // its calls bind to.
    key("macro");
    start_object();
    name_member(cut.macro->name);
    key("definitions");
    start_array();
    for (const std::uint32_t m : cut.macro->definitions) uint32(m);
    end_array();
    key("users");
    id_array(cut.macro->users);
    key("expands_to");
    id_array(cut.macro->targets);
    key("expands_to_undefined");
    id_array(cut.macro->undefined);
    key("functions");
    id_array(cut.macro->functions);
    end_object();
  }
}

inline void JsonText::header_members(const JsonOptions& options) {
  key("schema");
  string("corvane-graph");
  key("version");
  uint32(1);
  key("generator");
  string(to_utf8_lossy(options.generator));
  key("options");
  start_object();
  key("line_comments");
  boolean(options.line_comments);
  key("encoding");
  string(to_utf8_lossy(options.encoding));
  end_object();
  if (options.locations && !options.base.empty()) bytes_member("base", options.base);
}

inline void JsonText::file_members(FileId i) {
  const GraphFile& f = graph_.files[i];
  bytes_member("path", f.path);
  key("status");
  string(f.scanned() ? "scanned" : "skipped");
  if (f.scanned()) {
    key("lines");
    uint32(f.lines);
    key("unowned_calls");
    uint32(f.unowned_calls);
    if (!f.includes.empty()) {
      key("includes");
      id_array(f.includes);
    }
  } else {
    key("reason");
    string(to_utf8_lossy(f.reason));
  }
}

inline void JsonText::summary_members() {
  const std::size_t scanned = graph_.scanned_count();
  key("files");
  uint64(scanned);
  key("skipped");
  uint64(graph_.files.size() - scanned);
  key("functions");
  uint64(graph_.functions.size());
  std::uint64_t indirect = 0;
  std::uint64_t references = 0;
  for (const Callee& c : graph_.callees) {
    indirect += c.kind == CallKind::kIndirect ? 1 : 0;
    references += c.kind == CallKind::kReference ? 1 : 0;
  }
  key("calls");
  uint64(graph_.call_count() - indirect - references);
  key("undefined");
  uint64(graph_.undefined.size());
  // Counts that only a scan which sees through macros gives; absent when nothing is counted.
  const auto count = [&](std::string_view k, std::uint64_t n) {
    if (n == 0) return;
    key(k);
    uint64(n);
  };
  count("indirect_calls", indirect);
  count("references", references);
  count("macros", graph_.macros.size());
}

}  // namespace corvane::json_text
