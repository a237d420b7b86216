// The JSON values of corvane-graph's writers: a streamed text of objects, arrays, keys,
// strings and numbers, with names and paths kept whole when they are not UTF-8. Shared by
// the JSON document and the JSON Lines stream.
#pragma once

#include <rapidjson/writer.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/writers/json_writer.h"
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
  JsonText(const CallGraph& graph, const TextDecoder* decoder, ByteSink& out)
      : graph_(graph), decoder_(decoder), stream_(out), w_(stream_) {}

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
  void id_array(std::span<const std::uint32_t> ids);
  // Writes the members of call `c`: the callee's name, where it goes, its lines and, with
  // `columns`, their columns.
  void call_members(const Callee& c, bool columns);
  // Writes the members that say what part of the graph `cut` asks for, into an open object.
  void selection_members(const JsonCut& cut);
  // Writes the members that open a document: its schema, version, generator and options.
  void header_members(const JsonOptions& options);
  // Writes the members of file `i`.
  void file_members(FileId i);
  // Writes the counts of the whole graph.
  void summary_members();

  const CallGraph& graph_;
  const TextDecoder* decoder_;  // decodes names, or null to keep their bytes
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

inline void JsonText::id_array(std::span<const std::uint32_t> ids) {
  start_array();
  for (const std::uint32_t n : ids) id(n);
  end_array();
}

inline void JsonText::call_members(const Callee& c, bool columns) {
  name_member(c.name);
  key("to");
  if (c.target == kNoId) {
    null();
    key("undefined");
    id(c.undefined);
  } else {
    id(c.target);
  }
  key("lines");
  id_array(graph_.lines_of(c));
  if (columns) {
    key("columns");
    id_array(graph_.columns_of(c));
  }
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
  if (cut.functions.empty() && cut.undefined == kNoId) {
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
  key("calls");
  uint64(graph_.call_count());
  key("undefined");
  uint64(graph_.undefined.size());
}

}  // namespace corvane::json_text
