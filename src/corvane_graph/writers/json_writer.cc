#include "corvane_graph/writers/json_writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/writers/json_text.h"
#include "corvane_graph/writers/utf8.h"
#include "pipeline/run_in_order.h"

namespace corvane {
namespace {

// The elements of one piece of a long array that a worker writes apart.
constexpr std::uint32_t kElementsPerPiece = 2048;

// The whole document; its long arrays are written in pieces on workers.
class JsonDocument : json_text::JsonText {
 public:
  JsonDocument(const CallGraph& graph, const JsonOptions& options, ByteSink& out,
               std::shared_ptr<const MacroInsides> insides = nullptr)
      : JsonText(graph, options.decoder, out, std::move(insides)),
        options_(options),
        reach_(options.cut != nullptr && options.cut->reach != nullptr &&
                       !options.cut->reach->whole()
                   ? options.cut->reach
                   : nullptr) {}

  void write();

 private:
  void files();
  void functions();
  template <typename WriteRange>
  void elements(std::uint32_t count, WriteRange write_range);
  void file_range(FileId begin, FileId end);
  void function_range(FunctionId begin, FunctionId end);
  void undefined_range(UndefinedId begin, UndefinedId end);
  void undefined();
  void referrers(FunctionId f);
  void duplicates();
  void macros();
  void summary();

  // Returns true when `f` is in the document.
  [[nodiscard]] bool has(FunctionId f) const { return reach_ == nullptr || reach_->has(f); }
  void selection();

  const JsonOptions& options_;
  const Reach* reach_;  // the part written, or null for the whole graph
  // In a cut document: the functions and the undefined names in it, ascending; the pieces
  // that workers write see those of the document they belong to.
  std::vector<FunctionId> own_function_ids_;
  std::vector<UndefinedId> own_undefined_ids_;
  const std::vector<FunctionId>* function_ids_ = &own_function_ids_;
  const std::vector<UndefinedId>* undefined_ids_ = &own_undefined_ids_;
};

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
    start_object();
    file_members(i);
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
        JsonDocument part(graph_, options_, text, insides_);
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
    start_object();
    definition_members(f, options_.locations);
    key("calls");
    start_array();
    for (const Callee& c : graph_.calls_of(f)) {
      if (reach_ != nullptr && !reach_->keeps(f, c)) continue;
      start_object();
      call_members(c, options_.locations);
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
    }
    referrers(f);
    file_scope_member(f);
    if (reach_ != nullptr && reach_->cut(graph_, f)) {
      key("cut");
      boolean(true);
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
    if (graph_.undefined[u].macro != kNoId) {
      key("macro");
      uint32(graph_.undefined[u].macro);
    }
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

// The functions whose bodies refer to `f` as a value, when there are some (in a cut
// document, those of it).
void JsonDocument::referrers(FunctionId f) {
  const std::span<const FunctionId> all = graph_.referrers_of(f);
  if (std::none_of(all.begin(), all.end(),
                   [&](FunctionId r) { return reach_ == nullptr || reach_->keeps(r, f); })) {
    return;
  }
  key("referenced_by");
  start_array();
  for (const FunctionId r : all) {
    if (reach_ == nullptr || reach_->keeps(r, f)) id(r);
  }
  end_array();
}

// The macros the inputs define, when they define some.
void JsonDocument::macros() {
  if (graph_.macros.empty()) return;
  key("macros");
  start_array();
  for (const MacroInfo& m : graph_.macros) {
    start_object();
    macro_members(m);
    end_object();
  }
  end_array();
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
  summary_members();
  end_object();
}

// What a cut document holds: how it was asked for and where it starts.
void JsonDocument::selection() {
  key("selection");
  start_object();
  selection_members(*options_.cut);
  end_object();
}

void JsonDocument::write() {
  start_object();
  header_members(options_);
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
  macros();
  summary();
  end_object();
  stream_.Put('\n');
}

}  // namespace

void write_json(const CallGraph& graph, const JsonOptions& options, ByteSink& out) {
  JsonDocument(graph, options, out).write();
}

}  // namespace corvane
