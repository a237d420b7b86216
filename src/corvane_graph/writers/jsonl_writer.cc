#include "corvane_graph/writers/jsonl_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "corvane_graph/writers/json_text.h"
#include "pipeline/run_in_order.h"

namespace corvane {
namespace {

// The functions of one piece that a worker writes apart.
constexpr std::uint32_t kFunctionsPerPiece = 2048;

class JsonLines : json_text::JsonText {
 public:
  JsonLines(const CallGraph& graph, const JsonOptions& options, const Reach* reach, ByteSink& out)
      : JsonText(graph, options.decoder, out), options_(options), reach_(reach) {}

  void write();

 private:
  // Starts the object of one line, of type `type`.
  void line(std::string_view type) {
    start_object();
    key("type");
    string(type);
  }
  void end_line() {
    end_object();
    stream_.Put('\n');
  }
  [[nodiscard]] bool has(FunctionId f) const { return reach_ == nullptr || reach_->has(f); }
  void function_lines(const std::vector<FunctionId>& ids, std::uint32_t begin, std::uint32_t end);
  void functions();

  const JsonOptions& options_;
  const Reach* reach_;  // the part written, or null for the whole graph
};

// Writes the lines of functions ids[begin] to ids[end - 1], each followed by its calls.
void JsonLines::function_lines(const std::vector<FunctionId>& ids, std::uint32_t begin,
                               std::uint32_t end) {
  for (std::uint32_t i = begin; i < end; ++i) {
    const FunctionId f = ids[i];
    line("function");
    definition_members(f, options_.locations);
    file_scope_member(f);
    if (graph_.callers_of(f).empty()) {
      key("root");
      boolean(true);
    }
    if (reach_ != nullptr && reach_->cut(graph_, f)) {
      key("cut");
      boolean(true);
    }
    end_line();
    for (const Callee& c : graph_.calls_of(f)) {
      if (reach_ != nullptr && !reach_->keeps(f, c)) continue;
      line("call");
      key("from");
      id(f);
      call_members(c, options_.locations);
      end_line();
    }
  }
}

// The functions are cut in pieces that workers write into texts, taken in order: the same
// bytes as one pass. A decoder may keep state between calls, so with one they are written
// here.
void JsonLines::functions() {
  std::vector<FunctionId> ids;
  ids.reserve(graph_.functions.size());
  for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
    if (has(f)) ids.push_back(f);
  }
  const auto count = static_cast<std::uint32_t>(ids.size());
  if (options_.threads <= 1 || options_.decoder != nullptr || count <= kFunctionsPerPiece) {
    function_lines(ids, 0, count);
    return;
  }
  const std::size_t pieces = (count + kFunctionsPerPiece - 1) / kFunctionsPerPiece;
  const pipeline::Window window{.threads = options_.threads, .items = 2 * options_.threads};
  pipeline::run_in_order(
      pieces, window,
      [&](std::size_t piece, pipeline::JobContext&) {
        StringSink text;
        JsonLines part(graph_, options_, reach_, text);
        const auto begin = static_cast<std::uint32_t>(piece * kFunctionsPerPiece);
        part.function_lines(ids, begin, std::min<std::uint32_t>(count, begin + kFunctionsPerPiece));
        return std::string(text.str());
      },
      [&](std::size_t, std::string&& text) { stream_.write(text); });
}

void JsonLines::write() {
  line("header");
  header_members(options_);
  if (reach_ != nullptr) {
    key("selection");
    start_object();
    selection_members(*options_.cut);
    end_object();
  }
  end_line();
  for (FileId i = 0; i < graph_.files.size(); ++i) {
    line("file");
    key("id");
    id(i);
    file_members(i);
    end_line();
  }
  functions();
  for (UndefinedId u = 0; u < graph_.undefined.size(); ++u) {
    if (reach_ != nullptr && !reach_->has_undefined(u)) continue;
    line("undefined");
    key("id");
    id(u);
    name_member(graph_.undefined[u].name);
    if (graph_.undefined[u].macro != kNoId) {
      key("macro");
      uint32(graph_.undefined[u].macro);
    }
    end_line();
  }
  for (const DuplicateName& d : graph_.duplicates) {
    line("duplicate");
    name_member(d.name);
    key("functions");
    id_array(graph_.definitions_of(d));
    end_line();
  }
  for (const MacroInfo& m : graph_.macros) {
    line("macro");
    macro_members(m);
    end_line();
  }
  line("summary");
  summary_members();
  end_line();
}

}  // namespace

void write_json_lines(const CallGraph& graph, const JsonOptions& options, ByteSink& out) {
  const Reach* reach =
      options.cut != nullptr && options.cut->reach != nullptr && !options.cut->reach->whole()
          ? options.cut->reach
          : nullptr;
  JsonLines(graph, options, reach, out).write();
}

}  // namespace corvane
