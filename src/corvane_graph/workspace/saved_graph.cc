#include "corvane_graph/workspace/saved_graph.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);
constexpr bool kLittle = std::endian::native == std::endian::little;

std::uint32_t swapped(std::uint32_t v) {
  return ((v & 0xFFU) << 24) | ((v & 0xFF00U) << 8) | ((v >> 8) & 0xFF00U) | (v >> 24);
}

class Out {
 public:
  explicit Out(std::string& out) : out_(out) {}
  void u32(std::uint32_t v) {
    if constexpr (!kLittle) v = swapped(v);
    char b[4];
    std::memcpy(b, &v, 4);
    out_.append(b, 4);
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  // A column of `n` numbers, `get(i)` the i-th.
  template <typename Get>
  void column(std::size_t n, Get get) {
    const std::size_t at = out_.size();
    out_.resize(at + 4 * n);
    char* p = out_.data() + at;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
      auto v = static_cast<std::uint32_t>(get(i));
      if constexpr (!kLittle) v = swapped(v);
      std::memcpy(p, &v, 4);
    }
  }
  void u32s(const std::vector<std::uint32_t>& all) {
    u32(static_cast<std::uint32_t>(all.size()));
    column(all.size(), [&](std::size_t i) { return all[i]; });
  }
  void u8s(const std::vector<std::uint8_t>& all) {
    u32(static_cast<std::uint32_t>(all.size()));
    out_.append(reinterpret_cast<const char*>(all.data()), all.size());  // NOLINT: bytes
  }

 private:
  std::string& out_;
};

struct Unfit {};

class In {
 public:
  explicit In(std::string_view in) : in_(in) {}
  std::uint32_t u32() {
    std::uint32_t v = 0;
    std::memcpy(&v, take(4).data(), 4);
    if constexpr (!kLittle) v = swapped(v);
    return v;
  }
  std::string_view text() { return take(u32()); }
  // Returns a count of items of `item_bytes` each that what is left can hold.
  std::size_t count(std::size_t item_bytes) {
    const std::uint32_t n = u32();
    if (n > in_.size() / item_bytes) throw Unfit{};
    return n;
  }
  // Reads a column of `n` numbers, handing each to `put(i, v)`.
  template <typename Put>
  void column(std::size_t n, Put put) {
    const char* p = take(4 * n).data();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
      std::uint32_t v = 0;
      std::memcpy(&v, p, 4);
      if constexpr (!kLittle) v = swapped(v);
      put(i, v);
    }
  }
  void u32s(std::vector<std::uint32_t>& all) {
    all.resize(count(4));
    if constexpr (kLittle) {
      std::memcpy(all.data(), take(4 * all.size()).data(), 4 * all.size());
    } else {
      column(all.size(), [&](std::size_t i, std::uint32_t v) { all[i] = v; });
    }
  }
  void u8s(std::vector<std::uint8_t>& all) {
    all.resize(count(1));
    std::memcpy(all.data(), take(all.size()).data(), all.size());
  }
  std::string_view take(std::size_t n) {
    if (n > in_.size()) throw Unfit{};
    const std::string_view part = in_.substr(0, n);
    in_.remove_prefix(n);
    return part;
  }
  [[nodiscard]] bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

void fits(bool holds) {
  if (!holds) throw Unfit{};
}

// Checks that each of `ids` is below `n`, or kNoId where `none` allows it.
void below(const std::vector<std::uint32_t>& ids, std::size_t n, bool none = false) {
  for (const std::uint32_t id : ids) fits(id < n || (none && id == kNoId));
}

// Checks that `offsets` rise from 0 to `n` in `count` + 1 steps (or are empty when `empty`).
void offsets_of(const std::vector<std::uint32_t>& offsets, std::size_t count, std::size_t n,
                bool empty = false) {
  if (empty && offsets.empty()) return;
  fits(offsets.size() == count + 1 && offsets.front() == 0 && offsets.back() == n);
  for (std::size_t i = 1; i < offsets.size(); ++i) fits(offsets[i - 1] <= offsets[i]);
}

void range(std::uint32_t begin, std::uint32_t end, std::size_t n) {
  fits(begin <= end && end <= n);
}

}  // namespace

void encode_graph(const CallGraph& g, std::string& bytes) {
  Out out(bytes);
  out.u32(static_cast<std::uint32_t>(g.names.size()));
  for (NameId n = 0; n < g.names.size(); ++n) out.text(g.names[n]);

  out.u32(static_cast<std::uint32_t>(g.files.size()));
  for (const GraphFile& f : g.files) {
    out.text(f.path);
    out.text(f.reason);
    out.u32(f.lines);
    out.u32(f.unowned_calls);
    out.u32s(f.includes);
  }

  const auto& fns = g.functions;
  out.u32(static_cast<std::uint32_t>(fns.size()));
  out.column(fns.size(), [&](std::size_t i) { return fns[i].name; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].file; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].line; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].column; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].end_line; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].callees_begin; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].callees_end; });
  out.column(fns.size(), [&](std::size_t i) { return fns[i].via; });
  out.column(fns.size(), [&](std::size_t i) {
    return (fns[i].is_static ? 1U : 0U) | (fns[i].conditional ? 2U : 0U) |
           (fns[i].left_out ? 4U : 0U);
  });

  const auto& cs = g.callees;
  out.u32(static_cast<std::uint32_t>(cs.size()));
  out.column(cs.size(), [&](std::size_t i) { return cs[i].name; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].target; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].undefined; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].lines_begin; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].lines_end; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].candidates_begin; });
  out.column(cs.size(), [&](std::size_t i) { return cs[i].candidates_end; });
  out.column(cs.size(), [&](std::size_t i) { return static_cast<std::uint32_t>(cs[i].kind); });

  out.u32s(g.call_lines);
  out.u32s(g.call_columns);
  out.u32s(g.call_via);
  out.u8s(g.call_conditional);
  out.u32s(g.unexpanded_calls);
  out.u32s(g.candidate_ids);
  out.u32s(g.caller_offsets);
  out.u32s(g.caller_ids);
  out.u32s(g.referrer_offsets);
  out.u32s(g.referrer_ids);
  out.u32s(g.unowned_references);

  const auto& ms = g.macros;
  out.u32(static_cast<std::uint32_t>(ms.size()));
  out.column(ms.size(), [&](std::size_t i) { return ms[i].name; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].file; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].line; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].function_like ? 1U : 0U; });

  const auto& us = g.undefined;
  out.u32(static_cast<std::uint32_t>(us.size()));
  out.column(us.size(), [&](std::size_t i) { return us[i].name; });
  out.column(us.size(), [&](std::size_t i) { return us[i].callers_begin; });
  out.column(us.size(), [&](std::size_t i) { return us[i].callers_end; });
  out.column(us.size(), [&](std::size_t i) { return us[i].macro; });
  out.u32s(g.undefined_caller_ids);
  out.u32s(g.roots);

  const auto& ds = g.duplicates;
  out.u32(static_cast<std::uint32_t>(ds.size()));
  out.column(ds.size(), [&](std::size_t i) { return ds[i].name; });
  out.column(ds.size(), [&](std::size_t i) { return ds[i].functions_begin; });
  out.column(ds.size(), [&](std::size_t i) { return ds[i].functions_end; });
  out.u32s(g.duplicate_ids);
  out.u32s(g.first_definition);

  const auto& decl = g.declarations;
  out.u32(static_cast<std::uint32_t>(decl.size()));
  out.column(decl.size(), [&](std::size_t i) { return decl[i].first; });
  out.column(decl.size(), [&](std::size_t i) { return decl[i].second; });
}

std::optional<CallGraph> decode_graph(std::string_view bytes) {
  try {
    In in(bytes);
    CallGraph g;
    const std::size_t name_count = in.count(4);
    for (std::size_t n = 0; n < name_count; ++n) {
      // Names are saved once each, in the order of their numbers.
      fits(g.names.intern(in.text()) == n);
    }

    g.files.resize(in.count(16));
    for (GraphFile& f : g.files) {
      f.path = in.text();
      f.reason = in.text();
      f.lines = in.u32();
      f.unowned_calls = in.u32();
      in.u32s(f.includes);
      below(f.includes, g.files.size());
    }

    auto& fns = g.functions;
    fns.resize(in.count(36));
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].name = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].file = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].line = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].column = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].end_line = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].callees_begin = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].callees_end = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) { fns[i].via = v; });
    in.column(fns.size(), [&](std::size_t i, std::uint32_t v) {
      fits(v < 8);
      fns[i].is_static = (v & 1U) != 0;
      fns[i].conditional = (v & 2U) != 0;
      fns[i].left_out = (v & 4U) != 0;
    });

    auto& cs = g.callees;
    cs.resize(in.count(32));
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].name = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].target = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].undefined = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].lines_begin = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].lines_end = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].candidates_begin = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) { cs[i].candidates_end = v; });
    in.column(cs.size(), [&](std::size_t i, std::uint32_t v) {
      fits(v <= static_cast<std::uint32_t>(CallKind::kReference));
      cs[i].kind = static_cast<CallKind>(v);
    });

    in.u32s(g.call_lines);
    in.u32s(g.call_columns);
    in.u32s(g.call_via);
    in.u8s(g.call_conditional);
    in.u32s(g.unexpanded_calls);
    in.u32s(g.candidate_ids);
    in.u32s(g.caller_offsets);
    in.u32s(g.caller_ids);
    in.u32s(g.referrer_offsets);
    in.u32s(g.referrer_ids);
    in.u32s(g.unowned_references);

    auto& ms = g.macros;
    ms.resize(in.count(16));
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].name = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].file = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].line = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].function_like = v != 0; });

    auto& us = g.undefined;
    us.resize(in.count(16));
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].name = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].callers_begin = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].callers_end = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].macro = v; });
    in.u32s(g.undefined_caller_ids);
    in.u32s(g.roots);

    auto& ds = g.duplicates;
    ds.resize(in.count(12));
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].name = v; });
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].functions_begin = v; });
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].functions_end = v; });
    in.u32s(g.duplicate_ids);
    in.u32s(g.first_definition);

    auto& decl = g.declarations;
    decl.resize(in.count(8));
    in.column(decl.size(), [&](std::size_t i, std::uint32_t v) { decl[i].first = v; });
    in.column(decl.size(), [&](std::size_t i, std::uint32_t v) { decl[i].second = v; });
    fits(in.done());

    // Every number that indexes an array lies inside it.
    const std::size_t names = g.names.size();
    const std::size_t files = g.files.size();
    const std::size_t functions = fns.size();
    const std::size_t calls = g.call_lines.size();
    for (const Function& fn : fns) {
      fits(fn.name < names && fn.file < files && (fn.via == kNoId || fn.via < names));
      range(fn.callees_begin, fn.callees_end, cs.size());
    }
    for (const Callee& c : cs) {
      fits(c.name < names && (c.target == kNoId || c.target < functions) &&
           (c.undefined == kNoId || c.undefined < us.size()));
      range(c.lines_begin, c.lines_end, calls);
      range(c.candidates_begin, c.candidates_end, g.candidate_ids.size());
    }
    fits(g.call_columns.size() == calls && g.call_via.size() == calls &&
         g.call_conditional.size() == calls);
    below(g.call_via, names, true);
    below(g.unexpanded_calls, calls);
    below(g.candidate_ids, functions);
    offsets_of(g.caller_offsets, functions, g.caller_ids.size());
    below(g.caller_ids, functions);
    offsets_of(g.referrer_offsets, functions, g.referrer_ids.size(), true);
    below(g.referrer_ids, functions);
    fits(g.unowned_references.size() == functions || g.unowned_references.empty());
    for (const MacroInfo& m : ms) fits(m.name < names && m.file < files);
    for (const UndefinedName& u : us) {
      fits(u.name < names && (u.macro == kNoId || u.macro < ms.size()));
      range(u.callers_begin, u.callers_end, g.undefined_caller_ids.size());
    }
    below(g.undefined_caller_ids, functions);
    below(g.roots, functions);
    for (const DuplicateName& d : ds) {
      fits(d.name < names);
      range(d.functions_begin, d.functions_end, g.duplicate_ids.size());
    }
    below(g.duplicate_ids, functions);
    fits(g.first_definition.size() <= names);
    below(g.first_definition, functions, true);
    for (const auto& [name, file] : decl) fits(name < names && file < files);
    return g;
  } catch (const Unfit&) {
    return std::nullopt;
  }
}

}  // namespace corvane
