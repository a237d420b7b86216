#include "corvane_graph/writers/dot_writer.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "corvane_graph/writers/call_facts.h"
#include "corvane_graph/writers/child_limit.h"
#include "corvane_graph/writers/utf8.h"
#include "corvane_graph/writers/visible_text.h"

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

Selection select(const CallGraph& graph, const DotStarts& starts, const DotOptions& options,
                 const ChildLimit* limit, const call_facts::DirectCalls& direct) {
  Selection s;
  s.function_distance.assign(graph.functions.size(), kUnreached);
  s.undefined_distance.assign(graph.undefined.size(), kUnreached);
  std::span<const FunctionId> from = starts.functions;
  if (from.empty() && starts.undefined == kNoId && options.users.empty()) {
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
  if (options.callers && !options.users.empty()) {
    queue.clear();  // the starts' own callers are the users only
    if (options.depth != 0) {
      for (const FunctionId f : options.users) reach(f, 1);
    }
  }
  if (starts.undefined != kNoId) {
    s.undefined_distance[starts.undefined] = 0;
    if (options.depth != 0 && limit != nullptr) {
      for (const KeptChild& k : limit->kept_of_undefined(starts.undefined)) reach(k.target, 1);
    } else if (options.depth != 0) {
      for (const FunctionId f : graph.callers_of_undefined(starts.undefined)) reach(f, 1);
    }
  }
  while (!queue.empty()) {
    const FunctionId f = queue.front();
    queue.pop_front();
    const std::uint32_t d = s.function_distance[f];
    if (options.depth != kNoId && d >= options.depth) continue;
    if (limit != nullptr) {
      for (const KeptChild& k : limit->kept(f)) {
        if (k.target != kNoId) {
          reach(k.target, d + 1);
        } else {
          const UndefinedId u = graph.callees[k.call].undefined;
          if (s.undefined_distance[u] == kUnreached) s.undefined_distance[u] = d + 1;
        }
      }
      continue;
    }
    if (options.callers) {
      for (const FunctionId caller : graph.callers_of(f)) reach(caller, d + 1);
      continue;
    }
    for (std::uint32_t i = 0; i < direct.count(f); ++i) {
      const Callee& c = direct.at(f, i);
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
              const ChildLimit* limit, const call_facts::DirectCalls& direct, ByteSink& out)
      : graph_(graph),
        options_(options),
        s_(selection),
        limit_(limit),
        direct_(direct),
        out_(out) {}

  void write();

 private:
  [[nodiscard]] bool drawn(FunctionId f) const { return s_.function_distance[f] != kUnreached; }
  // Returns true when the edges leaving `f` in the walked direction are drawn.
  [[nodiscard]] bool expanded(FunctionId f) const {
    return drawn(f) &&
           (s_.whole || options_.depth == kNoId || s_.function_distance[f] < options_.depth);
  }
  void function_node(FunctionId f, std::string_view indent);
  void edge(FunctionId from, const std::string& to, const Callee& c, bool undefined);
  void more_nodes();
  void legend();

  const CallGraph& graph_;
  const DotOptions& options_;
  const Selection& s_;
  const ChildLimit* limit_;  // null: every edge drawn
  const call_facts::DirectCalls& direct_;
  ByteSink& out_;
  bool cut_ = false;        // some node is drawn with a double border
  bool via_ = false;        // some edge stands for calls made by macros
  bool more_ = false;       // some "+N more" node is drawn
  std::string more_edges_;  // the edges to them, written after the others
};

void DotDocument::function_node(FunctionId f, std::string_view indent) {
  const Function& fn = graph_.functions[f];
  out_.write(indent);
  out_.write("f" + std::to_string(f) + " [label=\"");
  out_.write(dot_quoted_text(graph_.names[fn.name]));
  out_.write("\\n");
  out_.write(dot_quoted_text(graph_.files[fn.file].path));
  out_.write(":" + std::to_string(fn.line) + "\"");
  const bool has_more = options_.callers ? !graph_.callers_of(f).empty() : direct_.count(f) > 0;
  if (!expanded(f) && has_more) {
    out_.write(", peripheries=2");
    cut_ = true;
  }
  out_.write("];\n");
}

// Writes the edge of call `c` from `from` to the node `to`: dashed to an undefined name, with
// a hollow arrowhead and the macros in its tooltip when every call of it was made by one.
void DotDocument::edge(FunctionId from, const std::string& to, const Callee& c, bool undefined) {
  out_.write("  f" + std::to_string(from) + " -> " + to);
  const std::vector<NameId> macros = call_facts::every_via(graph_, c);
  if (!undefined && macros.empty()) {
    out_.write(";\n");
    return;
  }
  out_.write(" [");
  if (undefined) out_.write(macros.empty() ? "style=dashed" : "style=dashed, ");
  if (!macros.empty()) {
    via_ = true;
    out_.write("arrowhead=empty, tooltip=\"via ");
    for (std::size_t i = 0; i < macros.size(); ++i) {
      if (i > 0) out_.write(", ");
      out_.write(dot_quoted_text(graph_.names[macros[i]]));
    }
    out_.put('"');
  }
  out_.write("];\n");
}

// One "+N more" node for each node drawn with its edges of which some were left out by the
// limit; walking callers, the node stands for callers and its edge leads in.
void DotDocument::more_nodes() {
  if (limit_ == nullptr) return;
  const auto more = [&](const std::string& id, const std::string& node, std::uint32_t left_out) {
    if (left_out == 0) return;
    more_ = true;
    out_.write("  " + id + " [label=\"+" + std::to_string(left_out) + " more\", shape=note];\n");
    more_edges_ +=
        "  " + (options_.callers ? id + " -> " + node : node + " -> " + id) + " [style=dotted];\n";
  };
  for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
    if (expanded(f)) more("m" + std::to_string(f), "f" + std::to_string(f), limit_->left_out(f));
  }
  for (UndefinedId u = 0; u < graph_.undefined.size(); ++u) {
    if (!options_.callers || s_.undefined_distance[u] != 0 || s_.whole) continue;
    if (options_.depth == 0) continue;
    more("mu" + std::to_string(u), "u" + std::to_string(u), limit_->left_out_of_undefined(u));
  }
}

// What the marks of the picture mean, for those it has.
void DotDocument::legend() {
  bool undefined = false;
  for (const std::uint32_t d : s_.undefined_distance) undefined = undefined || d != kUnreached;
  if (!cut_ && !undefined && !more_ && !via_) return;
  out_.write("  subgraph \"cluster_legend\" {\n    label=\"Legend\";\n    style=dashed;\n");
  if (cut_) out_.write("    legend_cut [label=\"calls not drawn\", peripheries=2];\n");
  if (undefined) {
    out_.write(
        "    legend_undefined [label=\"not defined in the input\", shape=ellipse, "
        "style=dashed];\n");
  }
  if (more_) out_.write("    legend_more [label=\"+N more: calls left out\", shape=note];\n");
  if (via_) {
    out_.write(
        "    legend_via [label=\"calls made by a macro (named in the tooltip)\", "
        "shape=plaintext];\n"
        "    legend_via_callee [label=\"\", shape=point];\n"
        "    legend_via -> legend_via_callee [arrowhead=empty];\n");
  }
  out_.write("  }\n");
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
  more_nodes();
  // Edges in input order of the callers, then of the first calls.
  for (FunctionId f = 0; f < graph_.functions.size(); ++f) {
    if (!drawn(f)) continue;
    for (std::uint32_t k = graph_.functions[f].callees_begin; k < graph_.functions[f].callees_end;
         ++k) {
      const Callee& c = graph_.callees[k];
      if (c.kind != CallKind::kDirect) continue;  // references and indirect calls: not drawn
      if (limit_ != nullptr && !limit_->keeps(k)) continue;
      if (c.target == kNoId) {
        if (s_.undefined_distance[c.undefined] == kUnreached) continue;
        if (!options_.callers && !expanded(f)) continue;
        if (options_.callers && !(s_.undefined_distance[c.undefined] == 0)) continue;
        edge(f, "u" + std::to_string(c.undefined), c, true);
        continue;
      }
      if (!drawn(c.target)) continue;
      // Walking callees, the caller must be expanded; walking callers, the callee.
      if (options_.callers ? expanded(c.target) : expanded(f)) {
        edge(f, "f" + std::to_string(c.target), c, false);
      }
    }
  }
  out_.write(more_edges_);
  legend();
  out_.write("}\n");
}

}  // namespace

std::string dot_quoted_text(std::string_view bytes) {
  // Controls are shown as the tree shows them, before Graphviz's own escapes.
  const std::string text = to_utf8_lossy(visible_text(bytes));
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '&') {
      // Graphviz reads HTML entities in every string, "&lt;" as '<': '&' stands for itself
      // only as an entity.
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

void write_dot(const CallGraph& graph, const DotStarts& starts, const DotOptions& options,
               ByteSink& out) {
  std::optional<ChildLimit> limit;
  if (options.max_children != kNoId) limit.emplace(graph, options.max_children, options.callers);
  const ChildLimit* const kept = limit ? &*limit : nullptr;
  const call_facts::DirectCalls direct(graph);
  const Selection selection = select(graph, starts, options, kept, direct);
  DotDocument(graph, options, selection, kept, direct, out).write();
}

}  // namespace corvane
