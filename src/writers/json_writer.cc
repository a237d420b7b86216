#include "writers/json_writer.h"

#include <rapidjson/writer.h>

#include <optional>
#include <string_view>

#include "writers/utf8.h"

namespace corvane {
namespace {

// RapidJSON's output stream over a ByteSink: the document is streamed, never held.
class SinkStream {
 public:
  using Ch = char;
  explicit SinkStream(ByteSink& sink) : sink_(sink) {}
  void Put(char c) { sink_.put(c); }
  void Flush() {}

 private:
  ByteSink& sink_;
};

using Writer = rapidjson::Writer<SinkStream>;

class JsonDocument {
 public:
  JsonDocument(const CallGraph& graph, const JsonOptions& options, ByteSink& out)
      : graph_(graph), options_(options), stream_(out), w_(stream_) {}

  void write();

 private:
  void key(std::string_view k) { w_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); }
  void string(std::string_view s) {
    w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  }
  void id(std::uint32_t n) { w_.Uint(n); }
  // Writes member `k` holding `bytes`: as they are when UTF-8, else with each bad byte
  // replaced and the bytes themselves in `k`_hex.
  void bytes_member(std::string_view k, std::string_view bytes);
  void name_member(NameId name);
  void id_array(std::span<const std::uint32_t> ids);

  void files();
  void functions();
  void undefined();
  void duplicates();
  void summary();

  const CallGraph& graph_;
  const JsonOptions& options_;
  SinkStream stream_;
  Writer w_;
};

void JsonDocument::bytes_member(std::string_view k, std::string_view bytes) {
  key(k);
  if (is_utf8(bytes)) {
    string(bytes);
    return;
  }
  string(to_utf8_lossy(bytes));
  key(std::string(k) + "_hex");
  string(to_hex(bytes));
}

void JsonDocument::name_member(NameId name) {
  const std::string_view bytes = graph_.names[name];
  if (options_.decoder != nullptr) {
    if (const std::optional<std::string> decoded = options_.decoder->decode(bytes)) {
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

void JsonDocument::id_array(std::span<const std::uint32_t> ids) {
  w_.StartArray();
  for (const std::uint32_t n : ids) id(n);
  w_.EndArray();
}

void JsonDocument::files() {
  key("files");
  w_.StartArray();
  for (const GraphFile& f : graph_.files) {
    w_.StartObject();
    bytes_member("path", f.path);
    key("status");
    string(f.scanned() ? "scanned" : "skipped");
    if (f.scanned()) {
      key("lines");
      w_.Uint(f.lines);
      key("unowned_calls");
      w_.Uint(f.unowned_calls);
    } else {
      key("reason");
      string(to_utf8_lossy(f.reason));
    }
    w_.EndObject();
  }
  w_.EndArray();
}

void JsonDocument::functions() {
  key("functions");
  w_.StartArray();
  for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
    const Function& fn = graph_.functions[f];
    w_.StartObject();
    key("id");
    id(f);
    name_member(fn.name);
    key("file");
    id(fn.file);
    key("line");
    w_.Uint(fn.line);
    key("calls");
    w_.StartArray();
    for (const Callee& c : graph_.calls_of(f)) {
      w_.StartObject();
      name_member(c.name);
      key("to");
      if (c.target == kNoId) {
        w_.Null();
        key("undefined");
        id(c.undefined);
      } else {
        id(c.target);
      }
      key("lines");
      id_array(graph_.lines_of(c));
      w_.EndObject();
    }
    w_.EndArray();
    key("callers");
    id_array(graph_.callers_of(f));
    w_.EndObject();
  }
  w_.EndArray();
}

void JsonDocument::undefined() {
  key("undefined");
  w_.StartArray();
  for (UndefinedId u = 0; u < graph_.undefined.size(); ++u) {
    w_.StartObject();
    key("id");
    id(u);
    name_member(graph_.undefined[u].name);
    key("callers");
    id_array(graph_.callers_of_undefined(u));
    w_.EndObject();
  }
  w_.EndArray();
}

void JsonDocument::duplicates() {
  key("duplicates");
  w_.StartArray();
  for (const DuplicateName& d : graph_.duplicates) {
    w_.StartObject();
    name_member(d.name);
    key("functions");
    id_array(graph_.definitions_of(d));
    w_.EndObject();
  }
  w_.EndArray();
}

void JsonDocument::summary() {
  key("summary");
  w_.StartObject();
  const std::size_t scanned = graph_.scanned_count();
  key("files");
  w_.Uint64(scanned);
  key("skipped");
  w_.Uint64(graph_.files.size() - scanned);
  key("functions");
  w_.Uint64(graph_.functions.size());
  key("calls");
  w_.Uint64(graph_.call_count());
  key("undefined");
  w_.Uint64(graph_.undefined.size());
  w_.EndObject();
}

void JsonDocument::write() {
  w_.StartObject();
  key("schema");
  string("corvane-graph");
  key("version");
  w_.Uint(1);
  key("generator");
  string(to_utf8_lossy(options_.generator));
  key("options");
  w_.StartObject();
  key("line_comments");
  w_.Bool(options_.line_comments);
  key("encoding");
  string(to_utf8_lossy(options_.encoding));
  w_.EndObject();
  files();
  functions();
  undefined();
  key("roots");
  id_array(graph_.roots);
  duplicates();
  summary();
  w_.EndObject();
  stream_.Put('\n');
}

}  // namespace

void write_json(const CallGraph& graph, const JsonOptions& options, ByteSink& out) {
  JsonDocument(graph, options, out).write();
}

}  // namespace corvane
