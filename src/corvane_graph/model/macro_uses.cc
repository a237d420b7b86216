#include "corvane_graph/model/macro_uses.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace corvane {

bool may_have_uses(const CallGraph& graph, std::string_view name) {
  if (graph.call_via.empty()) return false;
  const std::optional<NameId> id = graph.names.find(name);
  if (!id) return false;
  return !graph.call_macros ||
         std::binary_search(graph.call_macros->begin(), graph.call_macros->end(), *id);
}

MacroUses macro_uses(const CallGraph& graph, std::string_view name, const IncludeGraph* includes,
                     std::span<const char> folded) {
  MacroUses uses;
  const std::optional<NameId> id = graph.names.find(name);
  if (!id || graph.call_via.empty()) return uses;
  uses.name = *id;
  // By target: the users that call it through the macro, and the last one counted.
  std::vector<std::uint32_t> target_users(graph.functions.size(), 0);
  std::vector<std::uint32_t> undefined_users(graph.undefined.size(), 0);
  struct Target {
    std::uint32_t id = 0;
    bool inside = false;  // folded: a macro's insides
  };
  std::vector<Target> targets;
  std::vector<Target> undefined;
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    std::uint32_t made = 0;
    const Function& fn = graph.functions[f];
    for (std::uint32_t k = fn.callees_begin; k < fn.callees_end; ++k) {
      const Callee& c = graph.callees[k];
      const std::span<const NameId> vias = graph.vias_of(c);
      const auto n = static_cast<std::uint32_t>(std::count(vias.begin(), vias.end(), *id));
      if (n == 0) continue;
      made += n;
      if (c.kind != CallKind::kDirect) continue;
      // A body holds one callee a name: each user counts once for each target.
      const bool inside = !folded.empty() && folded[k] != 0;
      if (c.target != kNoId) {
        if (target_users[c.target]++ == 0) targets.push_back({c.target, inside});
      } else if (c.undefined != kNoId) {
        if (undefined_users[c.undefined]++ == 0) undefined.push_back({c.undefined, inside});
      }
    }
    if (made == 0) continue;
    uses.users.push_back(f);
    uses.calls.push_back(made);
  }
  // What a callees tree folds is taken only when nothing else is: serverAssert expands to
  // _serverAssert, not to __builtin_expect; printk to _printk, the stub its own header
  // defines.
  const std::size_t users = uses.users.size();
  for (const bool inside : {false, true}) {
    for (const Target& t : targets) {
      if (t.inside == inside && std::size_t{target_users[t.id]} * 2 > users) {
        uses.targets.push_back(t.id);
      }
    }
    for (const Target& u : undefined) {
      if (u.inside == inside && std::size_t{undefined_users[u.id]} * 2 > users) {
        uses.undefined.push_back(u.id);
      }
    }
    if (!uses.targets.empty() || !uses.undefined.empty()) break;
  }
  uses.functions = definitions_named(graph, name);
  for (const FunctionId f : uses.functions) uses.function_callers += graph.callers_of(f).size();
  std::vector<std::uint32_t> all;
  for (std::uint32_t m = 0; m < graph.macros.size(); ++m) {
    if (graph.macros[m].name == *id) all.push_back(m);
  }
  if (includes == nullptr || all.size() < 2) {
    uses.definitions = std::move(all);
    return uses;
  }
  // Each user counts for the definition it sees: in its own file, else the first in a
  // file it includes.
  std::vector<std::size_t> seen_by(all.size(), 0);
  for (const FunctionId f : uses.users) {
    const FileId file = graph.functions[f].file;
    const std::span<const std::uint32_t> visible = includes->visible(file);
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < all.size() && !pick; ++i) {
      if (graph.macros[all[i]].file == file) pick = i;
    }
    for (std::size_t i = 0; i < all.size() && !pick; ++i) {
      if (std::binary_search(visible.begin(), visible.end(), graph.macros[all[i]].file)) pick = i;
    }
    if (pick) ++seen_by[*pick];
  }
  std::vector<std::size_t> order(all.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return seen_by[a] > seen_by[b]; });
  for (const std::size_t i : order) {
    if (seen_by[i] > 0) uses.definitions.push_back(all[i]);
  }
  if (uses.definitions.empty()) uses.definitions = std::move(all);
  return uses;
}

}  // namespace corvane
