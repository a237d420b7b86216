#include "corvane_graph/writers/sites_writer.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "corvane_graph/writers/call_facts.h"
#include "corvane_graph/writers/visible_text.h"

namespace corvane {
namespace {

// One call of a body: where it stands, and which call it is.
struct Site {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  FunctionId caller = 0;
  std::uint32_t callee = 0;  // in CallGraph::callees
  std::uint32_t at = 0;      // in CallGraph::call_lines
};

void write_site(const CallGraph& graph, const Site& site, ByteSink& out) {
  const Function& fn = graph.functions[site.caller];
  const Callee& c = graph.callees[site.callee];
  write_visible(out, graph.files[fn.file].path);
  out.put(':');
  out.write(std::to_string(site.line));
  out.put(':');
  // A column of 0 is not known: the line alone still names the place.
  if (site.column != 0) {
    out.write(std::to_string(site.column));
    out.put(':');
  }
  out.put(' ');
  write_visible(out, graph.names[fn.name]);
  out.write(" -> ");
  write_visible(out, graph.names[c.name]);
  const std::span<const NameId> vias = call_facts::vias(graph, c);
  if (!vias.empty() && vias[site.at - c.lines_begin] != kNoId) {
    out.write(" [via ");
    write_visible(out, graph.names[vias[site.at - c.lines_begin]]);
    out.put(']');
  }
  out.put('\n');
}

}  // namespace

void write_sites(const CallGraph& graph, const Reach& reach, ByteSink& out,
                 std::span<const char> left_out) {
  // The functions of a file stand together, in text order: each file's calls are gathered
  // and sorted on their own, so that memory follows the largest file, not the graph.
  std::vector<std::uint32_t> first(graph.files.size() + 1, 0);
  for (const Function& fn : graph.functions) ++first[fn.file + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<FileId> files(graph.files.size());
  std::iota(files.begin(), files.end(), FileId{0});
  std::stable_sort(files.begin(), files.end(),
                   [&](FileId a, FileId b) { return graph.files[a].path < graph.files[b].path; });
  std::vector<Site> sites;
  for (const FileId file : files) {
    sites.clear();
    for (FunctionId f = first[file]; f < first[file + 1]; ++f) {
      const Function& fn = graph.functions[f];
      for (std::uint32_t k = fn.callees_begin; k < fn.callees_end; ++k) {
        const Callee& c = graph.callees[k];
        if (c.kind != CallKind::kDirect || !reach.keeps(f, c)) continue;
        if (!left_out.empty() && left_out[k] != 0) continue;
        // Walked from a macro's users, a call into what it expands to counts where the
        // macro made it.
        const bool through_macro =
            reach.macro() != kNoId && !graph.call_via.empty() &&
            (c.target != kNoId ? reach.start(c.target) : reach.start_undefined(c.undefined));
        for (std::uint32_t at = c.lines_begin; at < c.lines_end; ++at) {
          if (through_macro && graph.call_via[at] != reach.macro()) continue;
          const std::uint32_t column = at < graph.call_columns.size() ? graph.call_columns[at] : 0;
          sites.push_back({graph.call_lines[at], column, f, k, at});
        }
      }
    }
    std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (const Site& site : sites) write_site(graph, site, out);
  }
}

}  // namespace corvane
