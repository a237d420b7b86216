#include "corvane_graph/writers/macro_insides.h"

#include <algorithm>
#include <string_view>

#include "corvane_graph/writers/call_facts.h"

namespace corvane {

MacroInsides::MacroInsides(const CallGraph& graph) : graph_(graph) {
  macro_files_.reserve(graph.macros.size());
  for (const MacroInfo& m : graph.macros) macro_files_.emplace_back(m.name, m.file);
  std::sort(macro_files_.begin(), macro_files_.end());
}

bool MacroInsides::defines(NameId macro, FileId file) const {
  return std::binary_search(macro_files_.begin(), macro_files_.end(), std::pair{macro, file});
}

bool MacroInsides::folded(const Callee& c, std::uint32_t i) const {
  if (c.kind != CallKind::kDirect) return false;
  if (std::string_view(graph_.names[c.name]).starts_with("__builtin_")) return true;
  if (c.target == kNoId) return false;
  const std::span<const NameId> vias = call_facts::vias(graph_, c);
  return i < vias.size() && vias[i] != kNoId && defines(vias[i], graph_.functions[c.target].file);
}

bool MacroInsides::all_folded(const Callee& c) const {
  const std::uint32_t count = c.lines_end - c.lines_begin;
  if (count == 0) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!folded(c, i)) return false;
  }
  return true;
}

std::vector<char> MacroInsides::folded_calls() const {
  std::vector<char> out(graph_.callees.size(), 0);
  for (std::size_t k = 0; k < graph_.callees.size(); ++k) {
    out[k] = all_folded(graph_.callees[k]) ? 1 : 0;
  }
  return out;
}

}  // namespace corvane
