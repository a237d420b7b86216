// Builds call graphs from C source texts for the tests of corvane-graph's modules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/sources/classic_scan.h"
#include "corvane_graph/sources/converted_text.h"
#include "scan/names.h"
#include "scan/scan_source.h"

namespace corvane::testing {

// Records the file at `path`, whose bytes as stored are `raw`, in `builder` as the next
// file, the way corvane-graph does: scanned apart by scan_file, then added by add_scanned.
inline void add_source(GraphBuilder& builder, std::string path, std::string_view raw,
                       bool c_switch) {
  add_scanned(builder, std::move(path), scan_file(raw, c_switch));
}

// Scans `raw`, the bytes of the file at `path`, and records it in `builder` straight from
// the walk over its names, interning each name as it comes: the reference that scan_file
// and add_scanned are measured by.
inline void scan_into(GraphBuilder& builder, std::string path, std::string_view raw,
                      bool c_switch) {
  builder.begin_file(std::move(path), count_disk_lines(raw));
  SourceText text = convert_source(raw);
  LineMap lines(std::string_view(text.bytes.get(), text.length));
  scan_source(text, c_switch);
  for_each_name(text, [&](std::string_view name, std::size_t offset, bool definition) {
    if (definition) {
      builder.add_definition(builder.names().intern(name), lines.line_of(offset));
    } else if (builder.in_function()) {
      builder.add_call(builder.names().intern(name), lines.line_of(offset));
    } else {
      builder.count_unowned_call();
    }
  });
  builder.end_file();
}

// Returns the graph of the files (path, text), read in order as corvane-graph reads them.
inline CallGraph graph_of(const std::vector<std::pair<std::string, std::string>>& files,
                          bool c_switch = false) {
  GraphBuilder builder;
  for (const auto& [path, text] : files) add_source(builder, path, text, c_switch);
  return builder.finish();
}

// Derives again, from the kinds of the calls, what depends on them: callers (direct calls),
// referrers (references), undefined names (direct calls that bind to nothing) and roots.
inline void rederive(CallGraph& g) {
  const std::size_t n = g.functions.size();
  std::vector<std::vector<FunctionId>> callers(n), referrers(n), undefined_callers;
  g.undefined.clear();
  for (FunctionId f = 0; f < n; ++f) {
    for (Callee& c :
         std::span(g.callees).subspan(g.functions[f].callees_begin,
                                      g.functions[f].callees_end - g.functions[f].callees_begin)) {
      const auto add = [f](std::vector<FunctionId>& to) {
        if (to.empty() || to.back() != f) to.push_back(f);
      };
      if (c.kind == CallKind::kIndirect) c.target = kNoId;
      c.undefined = kNoId;
      if (c.kind == CallKind::kReference) {
        add(referrers[c.target]);
      } else if (c.kind == CallKind::kDirect && c.target != kNoId) {
        add(callers[c.target]);
      } else if (c.kind == CallKind::kDirect) {
        const auto known = std::find_if(g.undefined.begin(), g.undefined.end(),
                                        [&](const UndefinedName& u) { return u.name == c.name; });
        c.undefined = static_cast<UndefinedId>(known - g.undefined.begin());
        if (known == g.undefined.end()) {
          g.undefined.push_back({c.name, 0, 0});
          undefined_callers.emplace_back();
        }
        add(undefined_callers[c.undefined]);
      }
    }
  }
  const auto flatten = [](const std::vector<std::vector<FunctionId>>& lists, auto& offsets,
                          auto& ids) {
    std::vector<std::uint32_t> starts(1, 0);
    std::vector<FunctionId> all;
    for (const std::vector<FunctionId>& l : lists) {
      all.insert(all.end(), l.begin(), l.end());
      starts.push_back(static_cast<std::uint32_t>(all.size()));
    }
    offsets = std::move(starts);
    ids = std::move(all);
  };
  flatten(callers, g.caller_offsets, g.caller_ids);
  flatten(referrers, g.referrer_offsets, g.referrer_ids);
  std::vector<std::uint32_t> undefined_offsets;
  flatten(undefined_callers, undefined_offsets, g.undefined_caller_ids);
  for (std::size_t u = 0; u < g.undefined.size(); ++u) {
    g.undefined[u].callers_begin = undefined_offsets[u];
    g.undefined[u].callers_end = undefined_offsets[u + 1];
  }
  g.roots.clear();
  for (FunctionId f = 0; f < n; ++f) {
    if (callers[f].empty()) g.roots.push_back(f);
  }
}

// Returns the index in g.callees of the call of `name` by function `f`.
inline std::uint32_t call_index(const CallGraph& g, FunctionId f, std::string_view name) {
  for (std::uint32_t k = g.functions[f].callees_begin; k < g.functions[f].callees_end; ++k) {
    if (g.names[g.callees[k].name] == name) return k;
  }
  return kNoId;
}

// Returns a graph with every fact a scan that sees through macros records, set by hand:
//   a.c  1 static int helper(void)      static; both calls of fail made by ASSERT
//        2 { fail(); fail(); }
//        3 int main(void)               its call of helper made by WRAP, with b.c's as a
//        4 { helper(); fail();            candidate; fail's call conditional; read is
//        5   read(); handler(); }         called through a pointer, handler referred to
//        6 int handler(void) { }        conditional, defined by DEFINE_HANDLER, referred to
//                                       twice at file scope
//   b.c  1 int helper(void) { }
// and the macros ASSERT (a.c:1, function-like) and WRAP (b.c:1).
inline CallGraph graph_with_macros() {
  CallGraph g = graph_of({{"a.c",
                           "static int helper(void)\n{ fail(); fail(); }\nint main(void)\n"
                           "{ helper(); fail();\n  read(); handler(); }\nint handler(void) { }\n"},
                          {"b.c", "int helper(void) { }\n"}});
  const NameId assert_macro = g.names.intern("ASSERT");
  const NameId wrap = g.names.intern("WRAP");
  g.call_via.assign(g.call_lines.size(), kNoId);
  g.call_conditional.assign(g.call_lines.size(), 0);
  g.functions[0].is_static = true;
  std::fill_n(g.call_via.begin(), 2, assert_macro);  // helper's calls of fail
  Callee& helper = g.callees[call_index(g, 1, "helper")];
  g.call_via[helper.lines_begin] = wrap;
  g.candidate_ids.push_back(3);
  helper.candidates_end = 1;
  g.call_conditional[g.callees[call_index(g, 1, "fail")].lines_begin] = 1;
  g.callees[call_index(g, 1, "read")].kind = CallKind::kIndirect;
  g.callees[call_index(g, 1, "handler")].kind = CallKind::kReference;
  g.functions[2].conditional = true;
  g.functions[2].via = g.names.intern("DEFINE_HANDLER");
  g.unowned_references.assign(g.functions.size(), 0);
  g.unowned_references[2] = 2;
  g.macros.push_back({assert_macro, 0, 1, true});
  g.macros.push_back({wrap, 1, 1, false});
  rederive(g);
  return g;
}

// Returns the names of `ids`, joined by blanks.
inline std::string names_of(const CallGraph& graph, const std::vector<FunctionId>& ids) {
  std::string out;
  for (const FunctionId f : ids) out += (out.empty() ? "" : " ") + std::string(graph.name_of(f));
  return out;
}

}  // namespace corvane::testing
