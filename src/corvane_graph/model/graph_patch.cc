#include "corvane_graph/model/graph_patch.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/model/graph_builder.h"

namespace corvane {
namespace {

std::uint32_t to_u32(std::size_t n) {
  return static_cast<std::uint32_t>(n);
}

// Returns the facts of one file, not bound, numbered alone.
UnboundFile unbound(const std::string& path, const ScannedFile& facts) {
  GraphBuilder builder;
  add_scanned(builder, path, facts);
  return builder.finish_unbound();
}

std::string_view text_of(const CallGraph& g, NameId id) {
  return id == kNoId ? std::string_view("\n") : g.names[id];
}

// Returns the items of `c` and then those of `more`, each as `map` gives it, in one
// allocation.
template <typename T, typename Map>
Column<T> extended(const Column<T>& c, const Column<T>& more, Map map) {
  std::vector<T> items;
  items.reserve(c.size() + more.size());
  items.insert(items.end(), c.begin(), c.end());
  for (const T& item : more) items.push_back(map(item));
  return items;
}

void sort_unique(std::vector<NameId>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The macros that made the file's calls kept in `g`, and the names it calls that bind to
// nothing, each once.
struct Uses {
  std::vector<NameId> vias;
  std::vector<NameId> undefined;
  bool operator==(const Uses&) const = default;
};

Uses uses_of(const CallGraph& g, std::uint32_t callees_begin, std::uint32_t callees_end) {
  Uses uses;
  for (std::uint32_t i = callees_begin; i < callees_end; ++i) {
    const Callee& c = g.callees[i];
    if (c.kind == CallKind::kReference && c.target == kNoId) continue;  // left out
    if (c.kind == CallKind::kDirect && c.target == kNoId) uses.undefined.push_back(c.name);
    for (const NameId via : g.vias_of(c)) {
      if (via != kNoId) uses.vias.push_back(via);
    }
  }
  sort_unique(uses.vias);
  sort_unique(uses.undefined);
  return uses;
}

// Drops the references of functions [begin, end) that bind to nothing, as a whole binding
// does, closing up the callees after them.
void close_up(CallGraph& p, FunctionId begin, FunctionId end) {
  if (begin == end) return;
  const std::uint32_t last = p.functions[end - 1].callees_end;
  std::uint32_t kept = p.functions[begin].callees_begin;
  for (FunctionId f = begin; f < end; ++f) {
    Function& fn = p.functions[f];
    const std::uint32_t first = kept;
    for (std::uint32_t i = fn.callees_begin; i < fn.callees_end; ++i) {
      const Callee c = p.callees[i];
      if (c.kind == CallKind::kReference && c.target == kNoId) continue;
      p.callees[kept++] = c;
    }
    fn.callees_begin = first;
    fn.callees_end = kept;
  }
  const std::uint32_t dropped = last - kept;
  if (dropped == 0) return;
  Callee* const data = p.callees.data();
  std::move(data + last, data + p.callees.size(), data + kept);
  p.callees.resize(p.callees.size() - dropped);
  for (FunctionId f = end; f < p.functions.size(); ++f) {
    p.functions[f].callees_begin -= dropped;
    p.functions[f].callees_end -= dropped;
  }
}

// Lists by item (a function, an undefined name) of the functions that call it, ascending:
// `offsets` and `ids` as they were, each item `marked` given again without the functions
// [begin, end) and with those of `added` (ascending, of [begin, end)) in their place.
void relist(std::span<const std::uint32_t> offsets, std::span<const FunctionId> ids,
            const std::vector<std::uint8_t>& marked,
            const std::unordered_map<std::uint32_t, std::vector<FunctionId>>& added,
            FunctionId begin, FunctionId end, std::vector<std::uint32_t>& new_offsets,
            std::vector<FunctionId>& new_ids) {
  const std::size_t count = offsets.size() - 1;
  new_offsets.resize(count + 1);
  new_ids.reserve(ids.size() + 64);
  for (std::size_t t = 0; t < count; ++t) {
    new_offsets[t] = to_u32(new_ids.size());
    const std::span<const FunctionId> slice = ids.subspan(offsets[t], offsets[t + 1] - offsets[t]);
    if (marked[t] == 0) {
      new_ids.insert(new_ids.end(), slice.begin(), slice.end());
      continue;
    }
    const auto lo = std::lower_bound(slice.begin(), slice.end(), begin);
    const auto hi = std::lower_bound(lo, slice.end(), end);
    new_ids.insert(new_ids.end(), slice.begin(), lo);
    if (const auto it = added.find(to_u32(t)); it != added.end()) {
      new_ids.insert(new_ids.end(), it->second.begin(), it->second.end());
    }
    new_ids.insert(new_ids.end(), hi, slice.end());
  }
  new_offsets[count] = to_u32(new_ids.size());
}

// Gives `p`, whose functions [begin, end) have new callees, bound, the callers, referrers,
// undefined names and roots that `g` had with their old ones: only the lists of what those
// callees name are made again. Returns false, with nothing done, where the order of the
// undefined names would change (one that the file calls first).
bool relist_callers(const CallGraph& g, CallGraph& p, FunctionId begin, FunctionId end,
                    std::uint32_t old_begin, std::uint32_t old_end) {
  if (g.referrer_offsets.size() != g.functions.size() + 1 ||
      g.caller_offsets.size() != g.functions.size() + 1) {
    return false;
  }
  const std::size_t function_count = g.functions.size();
  std::vector<std::uint8_t> called(function_count, 0);
  std::vector<std::uint8_t> referred(function_count, 0);
  std::vector<std::uint8_t> undefined(g.undefined.size(), 0);
  std::vector<NameId> undefined_names;
  for (std::uint32_t i = old_begin; i < old_end; ++i) {
    const Callee& c = g.callees[i];
    if (c.kind == CallKind::kIndirect) continue;
    if (c.kind == CallKind::kReference) {
      referred[c.target] = 1;
    } else if (c.target != kNoId) {
      called[c.target] = 1;
    } else {
      undefined[c.undefined] = 1;
      undefined_names.push_back(c.name);
    }
  }
  // The undefined names keep their order when each was called before the file.
  std::unordered_map<NameId, UndefinedId> undefined_of;
  for (std::size_t u = 0; u < undefined.size(); ++u) {
    if (undefined[u] == 0) continue;
    const std::span<const FunctionId> callers = g.callers_of_undefined(to_u32(u));
    if (callers.empty() || callers.front() >= begin) return false;
    undefined_of.emplace(g.undefined[u].name, to_u32(u));
  }
  std::unordered_map<std::uint32_t, std::vector<FunctionId>> new_callers;
  std::unordered_map<std::uint32_t, std::vector<FunctionId>> new_referrers;
  std::unordered_map<std::uint32_t, std::vector<FunctionId>> new_undefined;
  for (FunctionId f = begin; f < end; ++f) {
    for (std::uint32_t i = p.functions[f].callees_begin; i < p.functions[f].callees_end; ++i) {
      Callee& c = p.callees[i];
      if (c.kind == CallKind::kIndirect) continue;
      if (c.kind == CallKind::kReference) {
        referred[c.target] = 1;
        new_referrers[c.target].push_back(f);
      } else if (c.target != kNoId) {
        called[c.target] = 1;
        new_callers[c.target].push_back(f);
      } else {
        const auto u = undefined_of.find(c.name);
        if (u == undefined_of.end()) return false;  // not one of the file's before
        c.undefined = u->second;
        new_undefined[c.undefined].push_back(f);
      }
    }
  }
  std::vector<std::uint32_t> offsets;
  std::vector<FunctionId> ids;
  relist(g.caller_offsets.all(), g.caller_ids.all(), called, new_callers, begin, end, offsets, ids);
  p.caller_offsets = std::move(offsets);
  p.caller_ids = std::move(ids);
  offsets = {};
  ids = {};
  relist(g.referrer_offsets, g.referrer_ids, referred, new_referrers, begin, end,
         p.referrer_offsets, p.referrer_ids);
  std::vector<std::uint32_t> undefined_offsets;
  undefined_offsets.reserve(g.undefined.size() + 1);
  for (const UndefinedName& u : g.undefined) undefined_offsets.push_back(u.callers_begin);
  undefined_offsets.push_back(to_u32(g.undefined_caller_ids.size()));
  bool contiguous = true;
  for (std::size_t u = 0; u < g.undefined.size(); ++u) {
    contiguous &= g.undefined[u].callers_end == undefined_offsets[u + 1];
  }
  if (!contiguous) return false;
  relist(undefined_offsets, g.undefined_caller_ids, undefined, new_undefined, begin, end, offsets,
         p.undefined_caller_ids);
  p.undefined = g.undefined;
  for (std::size_t u = 0; u < p.undefined.size(); ++u) {
    p.undefined[u].callers_begin = offsets[u];
    p.undefined[u].callers_end = offsets[u + 1];
  }
  // A function whose only caller is itself counts as called.
  p.roots.clear();
  for (FunctionId f = 0; f < function_count; ++f) {
    if (p.callers_of(f).empty()) p.roots.push_back(f);
  }
  return true;
}

}  // namespace

std::optional<CallGraph> patch_file(const CallGraph& g, CallBinder& binder, FileId file,
                                    const ScannedFile& before, const ScannedFile& now) {
  // What the file includes is in the binding's include graph (the classic scan's edits do
  // not digest directives, so this is asked here).
  if (before.includes != now.includes) return std::nullopt;
  const std::string& path = g.files[file].path;
  const UnboundFile old_file = unbound(path, before);
  UnboundFile new_file = unbound(path, now);
  const CallGraph& fresh = new_file.graph;

  // The file's functions in `g`: consecutive, in input order.
  FunctionId begin = 0;
  while (begin < g.functions.size() && g.functions[begin].file < file) ++begin;
  FunctionId end = begin;
  while (end < g.functions.size() && g.functions[end].file == file) ++end;
  if (fresh.functions.size() != end - begin) return std::nullopt;
  for (FunctionId i = 0; i < fresh.functions.size(); ++i) {
    const Function& was = g.functions[begin + i];
    const Function& is = fresh.functions[i];
    if (g.names[was.name] != fresh.names[is.name] || was.is_static != is.is_static ||
        was.conditional != is.conditional || was.left_out != is.left_out ||
        text_of(g, was.via) != text_of(fresh, is.via) ||
        binder.calls_something(begin + i) != (is.callees_begin != is.callees_end)) {
      return std::nullopt;
    }
  }
  const auto declared = [](const UnboundFile& u) {
    std::vector<std::string_view> names;
    for (const NameId d : u.declarations) names.push_back(u.graph.names[d]);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  };
  if (declared(old_file) != declared(new_file)) return std::nullopt;

  CallGraph p;
  p.names = g.names.copy();
  std::vector<NameId> global(fresh.names.size());
  for (NameId n = 0; n < fresh.names.size(); ++n) global[n] = p.names.intern(fresh.names[n]);
  const auto global_of = [&](NameId n) { return n == kNoId ? kNoId : global[n]; };

  // The file's callees in place of its old ones; its calls' lines after every other's.
  const std::uint32_t old_begin = begin < end ? g.functions[begin].callees_begin : 0;
  const std::uint32_t old_end = begin < end ? g.functions[end - 1].callees_end : 0;
  const auto first_line = to_u32(g.call_lines.size());
  const auto same = [](auto item) { return item; };
  p.call_lines = extended(g.call_lines, fresh.call_lines, same);
  p.call_columns = extended(g.call_columns, fresh.call_columns, same);
  p.call_via = extended(g.call_via, fresh.call_via, global_of);
  p.call_conditional = extended(g.call_conditional, fresh.call_conditional, same);
  p.unexpanded_calls = g.unexpanded_calls;
  for (const std::uint32_t u : fresh.unexpanded_calls) p.unexpanded_calls.push_back(first_line + u);
  std::vector<Callee> callees;
  callees.reserve(g.callees.size() - (old_end - old_begin) + fresh.callees.size());
  callees.insert(callees.end(), g.callees.begin(), g.callees.begin() + old_begin);
  for (Callee c : fresh.callees) {
    c.name = global[c.name];
    c.lines_begin += first_line;
    c.lines_end += first_line;
    callees.push_back(c);
  }
  callees.insert(callees.end(), g.callees.begin() + old_end, g.callees.end());
  p.callees = std::move(callees);
  const auto shift = static_cast<std::int64_t>(fresh.callees.size()) -
                     static_cast<std::int64_t>(old_end - old_begin);
  std::vector<Function> functions(g.functions.begin(), g.functions.end());
  for (FunctionId i = 0; i < fresh.functions.size(); ++i) {
    Function& fn = functions[begin + i];
    const Function& is = fresh.functions[i];
    fn.line = is.line;
    fn.column = is.column;
    fn.end_line = is.end_line;
    fn.callees_begin = old_begin + is.callees_begin;
    fn.callees_end = old_begin + is.callees_end;
  }
  for (FunctionId f = end; f < functions.size(); ++f) {
    functions[f].callees_begin = static_cast<std::uint32_t>(functions[f].callees_begin + shift);
    functions[f].callees_end = static_cast<std::uint32_t>(functions[f].callees_end + shift);
  }
  p.functions = std::move(functions);

  p.files = g.files;
  p.files[file].lines = fresh.files.front().lines;
  p.files[file].unowned_calls = fresh.files.front().unowned_calls;
  p.candidate_ids = g.candidate_ids;
  p.unowned_references = g.unowned_references;
  p.unowned_references.resize(p.functions.size(), 0);

  // Bound as binding every file binds this one: the choices depend only on the definitions.
  std::vector<NameId> gone;
  for (const NameId n : old_file.unowned_references) {
    const std::optional<NameId> id = g.names.find(old_file.graph.names[n]);
    if (id) gone.push_back(*id);
  }
  std::vector<NameId> unowned;
  for (const NameId n : new_file.unowned_references) unowned.push_back(global[n]);
  binder.forget_choices();
  binder.unbind_references(p, file, begin, end, gone);
  (void)binder.bind_file(p, file, begin, end, unowned, false);
  binder.forget_choices();

  // The macros shown and the names that bind to nothing stay as they were only when the
  // file uses the same.
  if (uses_of(g, old_begin, old_end) !=
      uses_of(p, old_begin, old_begin + to_u32(fresh.callees.size()))) {
    return std::nullopt;
  }

  close_up(p, begin, end);
  if (!relist_callers(g, p, begin, end, old_begin, old_end)) {
    derive_callers(p, false, false);
    std::vector<std::uint32_t> macro_of(g.names.size(), kNoId);
    for (const UndefinedName& u : g.undefined) macro_of[u.name] = u.macro;
    for (UndefinedName& u : p.undefined) {
      u.macro = u.name < macro_of.size() ? macro_of[u.name] : kNoId;
    }
  }

  p.macros = g.macros;
  p.duplicates = g.duplicates;
  p.duplicate_ids = g.duplicate_ids;
  p.declarations = g.declarations;
  std::vector<FunctionId> first(g.first_definition.begin(), g.first_definition.end());
  first.resize(p.names.size(), kNoId);
  p.first_definition = std::move(first);
  return p;
}

}  // namespace corvane
