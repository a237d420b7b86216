// The once-only call tree: Corvane's glyphs and marks, but each defined function expanded
// at one place only; where it comes again, one line points back to the output line of its
// expansion. The callers tree is drawn the same way with callers in place of callees.
#pragma once

#include <cstdint>
#include <span>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/macro_uses.h"
#include "texts/glyphs.h"

namespace corvane {

struct TreeOptions {
  const TreeGlyphs* glyphs = &kAsciiGlyphs;
  std::uint32_t depth = kNoId;  // the deepest level drawn below a start; kNoId: no limit
  bool callers = false;         // draw who calls each node instead of what it calls
  // " <FILE:LINE>" after every defined name, not only duplicates; in a callers tree, each
  // caller's " <FILE:LINE,LINE...>" gives the lines of its calls instead.
  bool locations = false;
  // The most children drawn below a node, the most-called first (see ChildLimit), the rest
  // counted on one line "(+N more)"; kNoId: every child in input order.
  std::uint32_t max_children = kNoId;
  // Callees trees leave out the calls that are a macro's insides (see MacroInsides) unless
  // this is set (--expand-macros=all).
  bool macro_insides = false;
  // A macro of the name asked for: a first line says where it is defined and what it
  // expands to ("NAME is a macro (PATH:LINE) expanding to F"; "is also a macro", with the
  // number of functions using it, when functions of the name are drawn); [see N] counts it.
  const MacroUses* macro = nullptr;
};

// Writes the tree of each function of `starts` in turn to `out`. Marks: "(*)" after an
// undefined name, "()" after a defined one, then " <FILE:LINE>" when its name has several
// definitions; " [via M]" (or " [via M, N]") when every call of the node's name in the
// body above it was made by the expansion of the macro M (or of M and N); " [see N]" after
// a function expanded at output line N; " [...]" after a
// function cut by the depth limit and expanded nowhere; "(recursion)" below a function that
// stands on the path above it; "(+N more)" for the children left out by
// `max_children`. With a depth, each function is expanded at the first place
// where it stands at its shallowest level from the starts (a [see N] may then point to a
// later line), so that every call within the depth is found from the start's line. Only
// direct calls are followed: indirect calls and references are not children. A line more
// than 100 levels deep is indented as one 100 levels deep and says "[depth N] " after its
// glyphs, so that the output grows with its lines, not with their depth.
void write_tree(const CallGraph& graph, std::span<const FunctionId> starts,
                const TreeOptions& options, ByteSink& out);

// Writes the callers tree of a name's `definitions` to `out`, `options.callers` taken as
// set: first one line, "N callers of NAME" (the functions that call it directly, with
// "(K definitions, the most called first)" for several), then the tree of each
// definition, those with the most callers first, at most `max_children` of them and the
// rest counted on a last line "(+K more definitions)". [see N] counts the first line.
void write_callers_tree(const CallGraph& graph, std::span<const FunctionId> definitions,
                        const TreeOptions& options, ByteSink& out);

// Writes the callers tree of the macro `uses` names to `out`: its line "NAME is a macro
// (PATH:LINE...) expanding to F...", its definitions the most used first, then "N callers
// of NAME", then the tree: the macro, "NAME() <macro PATH:LINE>", with the functions that
// use it below (at most `max_children`, those making the most of its calls first), and
// their callers below them. `options.callers` is taken as set, `options.macro` as `uses`.
void write_macro_callers_tree(const CallGraph& graph, const MacroUses& uses,
                              const TreeOptions& options, ByteSink& out);

// Writes the callers tree of the undefined name `name` to `out`, after its line "N callers
// of NAME"; `options.callers` is taken as set.
void write_undefined_callers_tree(const CallGraph& graph, UndefinedId name,
                                  const TreeOptions& options, ByteSink& out);

}  // namespace corvane
