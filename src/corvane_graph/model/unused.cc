#include "corvane_graph/model/unused.h"

#include <algorithm>

namespace corvane {
namespace {

// Returns true when `ids` holds another function than `f`.
bool others(std::span<const FunctionId> ids, FunctionId f) {
  return std::any_of(ids.begin(), ids.end(), [f](FunctionId id) { return id != f; });
}

// By file, up to two of the inputs that include it (kNoId where there are fewer).
struct Includers {
  explicit Includers(const CallGraph& graph)
      : first(graph.files.size(), kNoId), second(graph.files.size(), kNoId) {
    for (FileId by = 0; by < graph.files.size(); ++by) {
      for (const FileId header : graph.files[by].includes) {
        if (header == by || first[header] == by || second[header] == by) continue;
        (first[header] == kNoId ? first[header] : second[header]) = by;
      }
    }
  }
  // Returns true when an input other than `own` includes `header`.
  [[nodiscard]] bool other_than(FileId header, FileId own) const {
    return (first[header] != kNoId && first[header] != own) ||
           (second[header] != kNoId && second[header] != own);
  }
  std::vector<FileId> first;
  std::vector<FileId> second;
};

// Returns true when a file other than `own` declares `name` and an input other than `own`
// includes that file: code outside `own` is meant to call it.
bool exported(const CallGraph& graph, const Includers& includers, NameId name, FileId own) {
  const auto first = std::lower_bound(graph.declarations.begin(), graph.declarations.end(),
                                      std::pair<NameId, FileId>{name, 0});
  for (auto d = first; d != graph.declarations.end() && d->first == name; ++d) {
    if (d->second != own && includers.other_than(d->second, own)) return true;
  }
  return false;
}

}  // namespace

std::vector<UnusedFunction> find_unused(const CallGraph& graph) {
  std::vector<UnusedFunction> unused;
  const Includers includers(graph);
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    const Function& fn = graph.functions[f];
    if (graph.name_of(f) == "main") continue;
    if (others(graph.callers_of(f), f) || others(graph.referrers_of(f), f)) continue;
    if (f < graph.unowned_references.size() && graph.unowned_references[f] > 0) continue;
    if (!fn.is_static && exported(graph, includers, fn.name, fn.file)) continue;
    UnusedCertainty certainty = UnusedCertainty::kCertain;
    if (fn.left_out || fn.via != kNoId || (fn.conditional && !fn.is_static)) {
      certainty = UnusedCertainty::kPossible;
    } else if (fn.conditional || !fn.is_static) {
      certainty = UnusedCertainty::kLikely;
    }
    unused.push_back({f, certainty});
  }
  std::stable_sort(
      unused.begin(), unused.end(),
      [](const UnusedFunction& a, const UnusedFunction& b) { return a.certainty < b.certainty; });
  return unused;
}

}  // namespace corvane
