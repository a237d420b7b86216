#include "corvane_graph/writers/overview_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/writers/dot_writer.h"

namespace corvane {
namespace {

// Returns "1 <one>" or "N <many>".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::optional<Grouping> parse_grouping(std::string_view text) {
  if (text == "file") return Grouping{};
  if (text == "dir") return Grouping{false, kNoId};
  if (!text.starts_with("dir:")) return std::nullopt;
  const std::string_view digits = text.substr(4);
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || n == 0 ||
      n == kNoId) {
    return std::nullopt;
  }
  return Grouping{false, n};
}

std::string group_of(std::string_view path, const Grouping& grouping) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // "." is dropped only at the start: elsewhere it is as the user wrote it.
    if (!name.empty() && !(name == "." && names.empty())) names.push_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (!grouping.by_file) {
    if (!names.empty()) names.pop_back();  // the file's own name
    if (names.size() > grouping.directories) names.resize(grouping.directories);
  }
  std::string group = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) group += '/';
    group += names[i];
  }
  return group.empty() ? "." : group;
}

void write_overview(const CallGraph& graph, const Grouping& grouping, ByteSink& out) {
  // The groups in order of their first file, by file.
  std::vector<std::string> groups;
  std::unordered_map<std::string, std::uint32_t> index;
  std::vector<std::uint32_t> group_of_file(graph.files.size());
  for (FileId file = 0; file < graph.files.size(); ++file) {
    std::string name = group_of(graph.files[file].path, grouping);
    const auto [at, added] = index.try_emplace(name, static_cast<std::uint32_t>(groups.size()));
    if (added) groups.push_back(std::move(name));
    group_of_file[file] = at->second;
  }
  std::vector<std::uint64_t> functions(groups.size(), 0);
  std::vector<std::uint64_t> inside(groups.size(), 0);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> between;
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    const std::uint32_t from = group_of_file[graph.functions[f].file];
    ++functions[from];
    for (const Callee& c : graph.calls_of(f)) {
      if (c.kind != CallKind::kDirect || c.target == kNoId) continue;
      const std::uint32_t to = group_of_file[graph.functions[c.target].file];
      const std::uint64_t calls = graph.lines_of(c).size();
      if (from == to) {
        inside[from] += calls;
      } else {
        between[{from, to}] += calls;
      }
    }
  }
  out.write("digraph \"corvane-graph\" {\n");
  out.write("  graph [rankdir=LR];\n");
  out.write("  node [shape=box, fontname=\"Helvetica\"];\n");
  out.write("  edge [fontname=\"Helvetica\"];\n");
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    if (functions[g] == 0) continue;
    out.write("  g" + std::to_string(g) + " [label=\"");
    out.write(dot_quoted_text(groups[g]));
    out.write("\\n" + counted(functions[g], "function", "functions") + ", " +
              counted(inside[g], "call", "calls") + " inside\"];\n");
  }
  // The count is an external label: Graphviz lays out an ordinary edge label as one more
  // node, which takes minutes for an overview of a few hundred edges instead of seconds.
  // The heavier an edge, the thicker: 1 up to 3 calls, one more for each 8 times as many,
  // up to 5.
  for (const auto& [pair, calls] : between) {
    const int width = std::min(5, 1 + static_cast<int>(std::bit_width(calls)) / 3);
    out.write("  g" + std::to_string(pair.first) + " -> g" + std::to_string(pair.second) +
              " [xlabel=\"" + std::to_string(calls) + "\", penwidth=" + std::to_string(width) +
              "];\n");
  }
  out.write("}\n");
}

}  // namespace corvane
