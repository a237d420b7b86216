#include "corvane_graph/writers/json_writer.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/writers/utf8.h"
#include "pipeline/run_in_order.h"

namespace corvane {
namespace {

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

// The elements of one piece of a long array that a worker writes apart.
constexpr std::uint32_t kElementsPerPiece = 2048;

// RapidJSON writes every string, key and number (its escaping and number formatting); the
// nesting is kept here. RapidJSON 1.1's writer keeps its nesting on a stack whose first push
// does arithmetic on a null pointer, which the sanitizers reject; its writer is therefore
// used for one value at a time, never for an object or array.
class JsonDocument {
 public:
  JsonDocument(const CallGraph& graph, const JsonOptions& options, ByteSink& out)
      : graph_(graph),
        options_(options),
        reach_(options.cut != nullptr && options.cut->reach != nullptr &&
                       !options.cut->reach->whole()
                   ? options.cut->reach
                   : nullptr),
        stream_(out),
        w_(stream_) {}

  void write();

 private:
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

  void files();
  void functions();
  template <typename WriteRange>
  void elements(std::uint32_t count, WriteRange write_range);
  void file_range(FileId begin, FileId end);
  void function_range(FunctionId begin, FunctionId end);
  void undefined_range(UndefinedId begin, UndefinedId end);
  void undefined();
  void duplicates();
  void summary();

  // Returns true when `f` is in the document.
  [[nodiscard]] bool has(FunctionId f) const { return reach_ == nullptr || reach_->has(f); }
  void selection();

  const CallGraph& graph_;
  const JsonOptions& options_;
  const Reach* reach_;  // the part written, or null for the whole graph
  // In a cut document: the functions and the undefined names in it, ascending; the pieces
  // that workers write see those of the document they belong to.
  std::vector<FunctionId> own_function_ids_;
  std::vector<UndefinedId> own_undefined_ids_;
  const std::vector<FunctionId>* function_ids_ = &own_function_ids_;
  const std::vector<UndefinedId>* undefined_ids_ = &own_undefined_ids_;
  SinkStream stream_;
  Writer w_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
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
  start_array();
  for (const std::uint32_t n : ids) id(n);
  end_array();
}

void JsonDocument::files() {
  key("files");
  start_array();
  elements(static_cast<std::uint32_t>(graph_.files.size()),
           [](JsonDocument& d, FileId begin, FileId end) { d.file_range(begin, end); });
  end_array();
}

// Writes the objects of files `begin` to `end` - 1 as elements of the open array.
void JsonDocument::file_range(FileId begin, FileId end) {
  for (FileId i = begin; i < end; ++i) {
    const GraphFile& f = graph_.files[i];
    start_object();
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
    end_object();
  }
}

// Writes the elements `begin` to `end` - 1 of an array as `write_range(document, begin,
// end)` writes them. The array is cut in pieces that workers write into texts, taken in
// order: the same bytes as one pass, since each element's text depends on the graph alone.
// A decoder may keep state between calls, so with one the array is written here.
template <typename WriteRange>
void JsonDocument::elements(std::uint32_t count, WriteRange write_range) {
  if (options_.threads <= 1 || options_.decoder != nullptr || count <= kElementsPerPiece) {
    write_range(*this, 0, count);
    return;
  }
  const std::size_t pieces = (count + kElementsPerPiece - 1) / kElementsPerPiece;
  const pipeline::Window window{.threads = options_.threads, .items = 2 * options_.threads};
  pipeline::run_in_order(
      pieces, window,
      [&](std::size_t piece, pipeline::JobContext&) {
        StringSink text;
        JsonDocument part(graph_, options_, text);
        part.first_.push_back(piece == 0);
        part.function_ids_ = function_ids_;
        part.undefined_ids_ = undefined_ids_;
        const auto begin = static_cast<std::uint32_t>(piece * kElementsPerPiece);
        write_range(part, begin, std::min<std::uint32_t>(count, begin + kElementsPerPiece));
        return std::string(text.str());
      },
      [&](std::size_t, std::string&& text) { stream_.write(text); });
  first_.back() = false;
}

void JsonDocument::functions() {
  key("functions");
  start_array();
  if (reach_ != nullptr) {
    for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
      if (reach_->has(f)) own_function_ids_.push_back(f);
    }
  }
  const auto count = static_cast<std::uint32_t>(reach_ != nullptr ? function_ids_->size()
                                                                  : graph_.functions.size());
  elements(count,
           [](JsonDocument& d, FunctionId begin, FunctionId end) { d.function_range(begin, end); });
  end_array();
}

// Writes the objects of functions `begin` to `end` - 1 as elements of the open array.
// In a cut document, `begin` and `end` count the functions in it.
void JsonDocument::function_range(FunctionId begin, FunctionId end) {
  for (FunctionId i = begin; i < end; ++i) {
    const FunctionId f = reach_ != nullptr ? (*function_ids_)[i] : i;
    const Function& fn = graph_.functions[f];
    start_object();
    key("id");
    id(f);
    name_member(fn.name);
    key("file");
    id(fn.file);
    key("line");
    uint32(fn.line);
    key("calls");
    start_array();
    for (const Callee& c : graph_.calls_of(f)) {
      if (reach_ != nullptr && !reach_->keeps(f, c)) continue;
      start_object();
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
      end_object();
    }
    end_array();
    key("callers");
    if (reach_ == nullptr) {
      id_array(graph_.callers_of(f));
    } else {
      start_array();
      for (const FunctionId caller : graph_.callers_of(f)) {
        if (reach_->keeps(caller, f)) id(caller);
      }
      end_array();
      if (reach_->cut(graph_, f)) {
        key("cut");
        boolean(true);
      }
    }
    end_object();
  }
}

void JsonDocument::undefined() {
  key("undefined");
  start_array();
  if (reach_ != nullptr) {
    for (UndefinedId u = 0; u < graph_.undefined.size(); ++u) {
      if (reach_->has_undefined(u)) own_undefined_ids_.push_back(u);
    }
  }
  const auto count = static_cast<std::uint32_t>(reach_ != nullptr ? undefined_ids_->size()
                                                                  : graph_.undefined.size());
  elements(count, [](JsonDocument& d, UndefinedId begin, UndefinedId end) {
    d.undefined_range(begin, end);
  });
  end_array();
}

// Writes the objects of undefined names `begin` to `end` - 1 as elements of the open array.
// In a cut document, `begin` and `end` count the undefined names in it.
void JsonDocument::undefined_range(UndefinedId begin, UndefinedId end) {
  for (UndefinedId i = begin; i < end; ++i) {
    const UndefinedId u = reach_ != nullptr ? (*undefined_ids_)[i] : i;
    start_object();
    key("id");
    id(u);
    name_member(graph_.undefined[u].name);
    key("callers");
    if (reach_ == nullptr) {
      id_array(graph_.callers_of_undefined(u));
    } else {
      start_array();
      for (const FunctionId caller : graph_.callers_of_undefined(u)) {
        if (reach_->keeps_undefined(caller, u)) id(caller);
      }
      end_array();
    }
    end_object();
  }
}

void JsonDocument::duplicates() {
  key("duplicates");
  start_array();
  for (const DuplicateName& d : graph_.duplicates) {
    start_object();
    name_member(d.name);
    key("functions");
    id_array(graph_.definitions_of(d));
    end_object();
  }
  end_array();
}

void JsonDocument::summary() {
  key("summary");
  start_object();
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
  end_object();
}

// What a cut document holds: how it was asked for and where it starts.
void JsonDocument::selection() {
  const JsonCut& cut = *options_.cut;
  key("selection");
  start_object();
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
  end_object();
}

void JsonDocument::write() {
  start_object();
  key("schema");
  string("corvane-graph");
  key("version");
  uint32(1);
  key("generator");
  string(to_utf8_lossy(options_.generator));
  key("options");
  start_object();
  key("line_comments");
  boolean(options_.line_comments);
  key("encoding");
  string(to_utf8_lossy(options_.encoding));
  end_object();
  if (reach_ != nullptr) selection();
  files();
  functions();
  undefined();
  key("roots");
  start_array();
  for (const FunctionId f : graph_.roots) {
    if (has(f)) id(f);
  }
  end_array();
  duplicates();
  summary();
  end_object();
  stream_.Put('\n');
}

}  // namespace

void write_json(const CallGraph& graph, const JsonOptions& options, ByteSink& out) {
  JsonDocument(graph, options, out).write();
}

}  // namespace corvane
