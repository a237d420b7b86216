#include "corvane_graph/writers/dot_writer.h"

#include <deque>
#include <string>
#include <vector>

#include "corvane_graph/writers/utf8.h"

namespace corvane {
namespace {

constexpr std::uint32_t kUnreached = UINT32_MAX;

// The part of the graph to draw: the distance of each function and undefined name from the
// starts, or kUnreached.
struct Selection {
  std::vector<std::uint32_t> function_distance;
  std::vector<std::uint32_t> undefined_distance;
  bool whole = false;
};

Selection select(const CallGraph& graph, const DotStarts& starts, const DotOptions& options) {
  Selection s;
  s.function_distance.assign(graph.functions.size(), kUnreached);
  s.undefined_distance.assign(graph.undefined.size(), kUnreached);
  std::span<const FunctionId> from = starts.functions;
  if (from.empty() && starts.undefined == kNoId) {
    if (options.depth == kNoId) {
      s.whole = true;
      s.function_distance.assign(graph.functions.size(), 0);
      s.undefined_distance.assign(graph.undefined.size(), 0);
      return s;
    }
    from = graph.roots;
  }
  std::deque<FunctionId> queue;
  const auto reach = [&](FunctionId f, std::uint32_t d) {
    if (s.function_distance[f] != kUnreached) return;
    s.function_distance[f] = d;
    queue.push_back(f);
  };
  for (const FunctionId f : from) reach(f, 0);
  if (starts.undefined != kNoId) {
    s.undefined_distance[starts.undefined] = 0;
    if (options.depth != 0) {
      for (const FunctionId f : graph.callers_of_undefined(starts.undefined)) reach(f, 1);
    }
  }
  while (!queue.empty()) {
    const FunctionId f = queue.front();
    queue.pop_front();
    const std::uint32_t d = s.function_distance[f];
    if (options.depth != kNoId && d >= options.depth) continue;
    if (options.callers) {
      for (const FunctionId caller : graph.callers_of(f)) reach(caller, d + 1);
      continue;
    }
    for (const Callee& c : graph.calls_of(f)) {
      if (c.target != kNoId) {
        reach(c.target, d + 1);
      } else if (s.undefined_distance[c.undefined] == kUnreached) {
        s.undefined_distance[c.undefined] = d + 1;
      }
    }
  }
  return s;
}

class DotDocument {
 public:
  DotDocument(const CallGraph& graph, const DotOptions& options, const Selection& selection,
              ByteSink& out)
      : graph_(graph), options_(options), s_(selection), out_(out) {}

  void write();

 private:
  [[nodiscard]] bool drawn(FunctionId f) const { return s_.function_distance[f] != kUnreached; }
  // Returns true when the edges leaving `f` in the walked direction are drawn.
  [[nodiscard]] bool expanded(FunctionId f) const {
    return drawn(f) &&
           (s_.whole || options_.depth == kNoId || s_.function_distance[f] < options_.depth);
  }
  void function_node(FunctionId f, std::string_view indent);
  void edge(FunctionId from, FunctionId to);

  const CallGraph& graph_;
  const DotOptions& options_;
  const Selection& s_;
  ByteSink& out_;
};

void DotDocument::function_node(FunctionId f, std::string_view indent) {
  const Function& fn = graph_.functions[f];
  out_.write(indent);
  out_.write("f" + std::to_string(f) + " [label=\"");
  out_.write(dot_quoted_text(graph_.names[fn.name]));
  out_.write("\\n");
  out_.write(dot_quoted_text(graph_.files[fn.file].path));
  out_.write(":" + std::to_string(fn.line) + "\"");
  const bool has_more =
      options_.callers ? !graph_.callers_of(f).empty() : !graph_.calls_of(f).empty();
  if (!expanded(f) && has_more) out_.write(", peripheries=2");
  out_.write("];\n");
}

void DotDocument::edge(FunctionId from, FunctionId to) {
  out_.write("  f" + std::to_string(from) + " -> f" + std::to_string(to) + ";\n");
}

void DotDocument::write() {
  out_.write("digraph \"corvane-graph\" {\n");
  out_.write("  graph [rankdir=LR];\n");
  out_.write("  node [shape=box, fontname=\"Helvetica\"];\n");
  if (options_.clusters) {
    // The functions of each file, in input order, one cluster a file.
    std::vector<std::vector<FunctionId>> by_file(graph_.files.size());
    for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
      if (drawn(f)) by_file[graph_.functions[f].file].push_back(f);
    }
    for (FileId file = 0; file < by_file.size(); ++file) {
      if (by_file[file].empty()) continue;
      out_.write("  subgraph \"cluster_" + std::to_string(file) + "\" {\n    label=\"");
      out_.write(dot_quoted_text(graph_.files[file].path));
      out_.write("\";\n");
      for (const FunctionId f : by_file[file]) function_node(f, "    ");
      out_.write("  }\n");
    }
  } else {
    for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
      if (drawn(f)) function_node(f, "  ");
    }
  }
  for (UndefinedId u = 0; u < graph_.undefined.size(); ++u) {
    if (s_.undefined_distance[u] == kUnreached) continue;
    out_.write("  u" + std::to_string(u) + " [label=\"");
    out_.write(dot_quoted_text(graph_.names[graph_.undefined[u].name]));
    out_.write("\", shape=ellipse, style=dashed];\n");
  }
  // Edges in input order of the callers, then of the first calls.
  for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
    if (!drawn(f)) continue;
    for (const Callee& c : graph_.calls_of(f)) {
      if (c.target == kNoId) {
        if (s_.undefined_distance[c.undefined] == kUnreached) continue;
        if (!options_.callers && !expanded(f)) continue;
        if (options_.callers && !(s_.undefined_distance[c.undefined] == 0)) continue;
        out_.write("  f" + std::to_string(f) + " -> u" + std::to_string(c.undefined) +
                   " [style=dashed];\n");
        continue;
      }
      if (!drawn(c.target)) continue;
      // Walking callees, the caller must be expanded; walking callers, the callee.
      if (options_.callers ? expanded(c.target) : expanded(f)) edge(f, c.target);
    }
  }
  out_.write("}\n");
}

}  // namespace

std::string dot_quoted_text(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::string text = to_utf8_lossy(bytes);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '&') {
      // Graphviz reads HTML entities in every string, "&lt;" as '<': '&' stands for itself
      // only as an entity.
      out += "&amp;";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

void write_dot(const CallGraph& graph, const DotStarts& starts, const DotOptions& options,
               ByteSink& out) {
  const Selection selection = select(graph, starts, options);
  DotDocument(graph, options, selection, out).write();
}

}  // namespace corvane
