#include "corvane_graph/model/graph_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/model/source_file.h"
#include "graph_support.h"

namespace corvane {
namespace {

using testing::graph_of;
using testing::names_of;

std::vector<FunctionId> ids(std::span<const FunctionId> s) {
  return {s.begin(), s.end()};
}

TEST(GraphBuilderTest, KeepsEachCalleeOnceInFirstCallOrderWithEveryLine) {
  const CallGraph g = graph_of({{"a.c", "int main(void)\n{\n b();\n a();\n b(); c();\n}\n"}});
  ASSERT_EQ(g.functions.size(), 1U);
  const auto calls = g.calls_of(0);
  ASSERT_EQ(calls.size(), 3U);
  EXPECT_EQ(g.names[calls[0].name], "b");
  EXPECT_EQ(ids(g.lines_of(calls[0])), (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(g.names[calls[1].name], "a");
  EXPECT_EQ(g.names[calls[2].name], "c");
  EXPECT_EQ(ids(g.lines_of(calls[2])), (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(g.functions[0].line, 1U);
}

TEST(GraphBuilderTest, CallsBeforeAFilesFirstDefinitionBelongToNoFunction) {
  const CallGraph g = graph_of(
      {{"a.c", "int a(void) { x(); }\n"}, {"b.c", "int t[] = { y(1) };\nint b(void) { z(); }\n"}});
  ASSERT_EQ(g.functions.size(), 2U);
  EXPECT_EQ(g.calls_of(0).size(), 1U);  // y() is not handed to a
  EXPECT_EQ(g.files[1].unowned_calls, 1U);
  // A block without a definition after one belongs to the definition before it.
  const CallGraph h = graph_of({{"a.c", "int a(void) { x(); }\nstruct s v = { y(1) };\n"}});
  EXPECT_EQ(h.calls_of(0).size(), 2U);
}

TEST(GraphBuilderTest, BindsToTheDefinitionInTheOwnFileFirstElseTheFirst) {
  const CallGraph g = graph_of({{"a.c", "static int init(void) { }\nint fa(void) { init(); }\n"},
                                {"b.c", "int fb(void) { init(); }\nstatic int init(void) { }\n"},
                                {"c.c", "int fc(void) { init(); }\n"}});
  ASSERT_EQ(names_of(g, {0, 1, 2, 3, 4}), "init fa fb init fc");
  EXPECT_EQ(g.calls_of(1)[0].target, 0U);
  EXPECT_EQ(g.calls_of(2)[0].target, 3U);
  EXPECT_EQ(g.calls_of(4)[0].target, 0U);
  ASSERT_EQ(g.duplicates.size(), 1U);
  EXPECT_EQ(ids(g.definitions_of(g.duplicates[0])), (std::vector<FunctionId>{0, 3}));
  EXPECT_EQ(ids(g.callers_of(0)), (std::vector<FunctionId>{1, 4}));
  EXPECT_EQ(ids(g.callers_of(3)), (std::vector<FunctionId>{2}));
  EXPECT_EQ(definitions_named(g, "init"), (std::vector<FunctionId>{0, 3}));
  EXPECT_EQ(definitions_named(g, "fc"), (std::vector<FunctionId>{4}));
  EXPECT_TRUE(definitions_named(g, "nothing").empty());
}

TEST(GraphBuilderTest, DerivesCallersUndefinedNamesAndRoots) {
  const CallGraph g = graph_of({{"a.c",
                                 "int main(void) { run(); puts(); }\n"
                                 "int run(void) { run(); step(); exit(); }\n"
                                 "int step(void) { puts(); }\n"
                                 "int self(void) { self(); }\n"
                                 "int report(void) { printf(); }\n"}});
  EXPECT_EQ(names_of(g, g.roots), "main report");  // self's only caller is itself
  EXPECT_EQ(ids(g.callers_of(1)), (std::vector<FunctionId>{0, 1}));
  ASSERT_EQ(g.undefined.size(), 3U);
  EXPECT_EQ(g.names[g.undefined[0].name], "puts");
  EXPECT_EQ(g.names[g.undefined[1].name], "exit");
  EXPECT_EQ(g.names[g.undefined[2].name], "printf");
  EXPECT_EQ(ids(g.callers_of_undefined(0)), (std::vector<FunctionId>{0, 2}));
  EXPECT_EQ(g.calls_of(0)[1].undefined, 0U);
  EXPECT_EQ(g.call_count(), 8U);
}

TEST(GraphBuilderTest, RecordsSkippedFilesAndTheirReasons) {
  GraphBuilder builder;
  builder.add_skipped("gone.c", "No such file or directory");
  testing::scan_into(builder, "a.c", "int a(void) { }\n", false);
  const CallGraph g = builder.finish();
  ASSERT_EQ(g.files.size(), 2U);
  EXPECT_FALSE(g.files[0].scanned());
  EXPECT_EQ(g.files[0].reason, "No such file or directory");
  EXPECT_EQ(g.scanned_count(), 1U);
  EXPECT_EQ(g.functions[0].file, 1U);
}

// A name of a hand-made scanned file, as a parser would give it.
struct Written {
  std::string text;
  bool definition = false;
  CallKind kind = CallKind::kDirect;
  std::string via;  // the macro that made it, or empty
  bool is_static = false;
  bool conditional = false;
  bool file_scope = false;
};

Written defined(std::string text, std::string via = "", bool is_static = false,
                bool conditional = false) {
  Written w;
  w.text = std::move(text);
  w.definition = true;
  w.via = std::move(via);
  w.is_static = is_static;
  w.conditional = conditional;
  return w;
}

Written called(std::string text, CallKind kind = CallKind::kDirect, std::string via = "",
               bool conditional = false) {
  Written w;
  w.text = std::move(text);
  w.kind = kind;
  w.via = std::move(via);
  w.conditional = conditional;
  return w;
}

Written referred_outside(std::string text) {
  Written w = called(std::move(text), CallKind::kReference);
  w.file_scope = true;
  return w;
}

// Returns a scanned file of `names`, defining `macros` (name, line) at lines of their own;
// macros' names are given distinct numbers of their own after the names', with no name of
// their own, as when a macro's name never stands in the text.
ScannedFile scanned_of(const std::vector<Written>& names,
                       const std::vector<std::pair<std::string, std::uint32_t>>& macros,
                       std::vector<IncludeDirective> includes = {}) {
  ScannedFile s;
  s.disk_lines = 100;
  std::vector<std::string> distinct;
  std::vector<std::uint32_t> offsets;
  const auto number = [&](const std::string& text) {
    for (std::uint32_t i = 0; i < distinct.size(); ++i) {
      if (distinct[i] == text) return i;
    }
    distinct.push_back(text);
    offsets.push_back(static_cast<std::uint32_t>(s.bytes.size()));
    s.bytes += text;
    s.hashes.push_back(NameTable::hash_of(text));
    return static_cast<std::uint32_t>(distinct.size() - 1);
  };
  for (const Written& w : names) number(w.text);
  std::uint32_t line = 1;
  for (const Written& w : names) {
    ScannedFile::Name n;
    n.distinct = number(w.text);
    n.offset = offsets[n.distinct];
    n.length = static_cast<std::uint32_t>(w.text.size());
    n.line = line++;
    n.end_or_column = w.definition ? n.line : 1;
    n.definition = w.definition;
    n.kind = w.kind;
    n.is_static = w.is_static;
    n.conditional = w.conditional;
    n.file_scope = w.file_scope;
    n.via = w.via.empty() ? 0 : number(w.via) + 1;
    s.names.push_back(n);
  }
  for (const auto& [name, at] : macros) s.macros.push_back({number(name), at, true});
  s.includes = std::move(includes);
  return s;
}

TEST(GraphBuilderTest, ReferencesMakeReferrersAndIndirectCallsBindToNothing) {
  GraphBuilder builder;
  add_scanned(builder, "a.c",
              scanned_of({defined("cb"), defined("main"), called("cb", CallKind::kReference),
                          called("ops", CallKind::kIndirect), called("gone", CallKind::kReference),
                          called("cb"), called("cb", CallKind::kReference),
                          referred_outside("table"), referred_outside("cb")},
                         {}));
  const CallGraph g = builder.finish();
  ASSERT_EQ(names_of(g, {0, 1}), "cb main");
  const auto calls = g.calls_of(1);
  ASSERT_EQ(calls.size(), 3U);  // cb as a value, ops, cb called; gone binds to nothing
  EXPECT_EQ(calls[0].kind, CallKind::kReference);
  EXPECT_EQ(calls[0].target, 0U);
  EXPECT_EQ(ids(g.lines_of(calls[0])), (std::vector<std::uint32_t>{3, 7}));
  EXPECT_EQ(calls[1].kind, CallKind::kIndirect);
  EXPECT_EQ(calls[1].target, kNoId);
  EXPECT_EQ(calls[1].undefined, kNoId);
  EXPECT_EQ(calls[2].kind, CallKind::kDirect);
  EXPECT_EQ(calls[2].target, 0U);
  EXPECT_TRUE(g.undefined.empty());
  EXPECT_EQ(ids(g.referrers_of(0)), (std::vector<FunctionId>{1}));
  EXPECT_EQ(ids(g.callers_of(0)), (std::vector<FunctionId>{1}));
  EXPECT_EQ(g.unowned_references, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(g.files[0].unowned_calls, 0U);
}

TEST(GraphBuilderTest, ReferencesMakeNoCallersSoTheReferredStayRoots) {
  GraphBuilder builder;
  add_scanned(
      builder, "a.c",
      scanned_of({defined("handler"), defined("setup"), called("handler", CallKind::kReference)},
                 {}));
  const CallGraph g = builder.finish();
  EXPECT_EQ(names_of(g, g.roots), "handler setup");
  EXPECT_EQ(ids(g.referrers_of(0)), (std::vector<FunctionId>{1}));
}

TEST(GraphBuilderTest, KeepsTheFactsOfDefinitionsAndCallsAndTheMacrosThatMadeThem) {
  GraphBuilder builder;
  add_scanned(builder, "m.h", scanned_of({}, {{"DEFINE_OPS", 3}, {"UNUSED", 4}, {"CALL", 5}}));
  add_scanned(builder, "a.c",
              scanned_of({defined("ops_show", "DEFINE_OPS", true),
                          called("run", CallKind::kDirect, "CALL", true), called("run"),
                          defined("main", "", false, true)},
                         {{"CALL", 9}, {"LOCAL", 10}}, {{"m.h", false, 1}}));
  const CallGraph g = builder.finish();
  ASSERT_EQ(g.functions.size(), 2U);
  EXPECT_TRUE(g.functions[0].is_static);
  EXPECT_FALSE(g.functions[0].conditional);
  EXPECT_EQ(g.names[g.functions[0].via], "DEFINE_OPS");
  EXPECT_FALSE(g.functions[1].is_static);
  EXPECT_TRUE(g.functions[1].conditional);
  EXPECT_EQ(g.functions[1].via, kNoId);
  const Callee& run = g.calls_of(0)[0];
  ASSERT_EQ(g.calls_of(0).size(), 1U);
  ASSERT_EQ(g.vias_of(run).size(), 2U);
  EXPECT_EQ(g.names[g.vias_of(run)[0]], "CALL");
  EXPECT_EQ(g.vias_of(run)[1], kNoId);
  EXPECT_EQ(g.call_conditional[run.lines_begin], 1U);
  EXPECT_EQ(g.call_conditional[run.lines_begin + 1], 0U);
  std::vector<std::string> macros;
  for (const MacroInfo& m : g.macros) {
    macros.push_back(std::string(g.names[m.name]) + "@" + g.files[m.file].path + ":" +
                     std::to_string(m.line));
  }
  EXPECT_EQ(macros, (std::vector<std::string>{"DEFINE_OPS@m.h:3", "CALL@m.h:5", "CALL@a.c:9"}));
  EXPECT_EQ(g.files[1].includes, (std::vector<FileId>{0}));
  EXPECT_TRUE(g.files[0].includes.empty());
}

// An undefined name is shown as a macro only where one of its callers sees that macro:
// in the caller's file or in a file it includes; a header nobody includes says nothing.
TEST(GraphBuilderTest, NamesAnUndefinedNameAMacroOnlyWhereACallerSeesIt) {
  GraphBuilder builder;
  add_scanned(builder, "drv.h", scanned_of({}, {{"printf", 1}, {"LOG", 2}}));
  add_scanned(builder, "log.h", scanned_of({}, {{"LOG", 4}}));
  add_scanned(
      builder, "prog.c",
      scanned_of({defined("main"), called("printf"), called("LOG")}, {}, {{"log.h", false, 1}}));
  const CallGraph g = builder.finish();
  ASSERT_EQ(g.undefined.size(), 2U);
  std::vector<std::string> marks;
  for (const UndefinedName& u : g.undefined) {
    std::string mark(g.names[u.name]);
    if (u.macro != kNoId) {
      const MacroInfo& m = g.macros[u.macro];
      mark += "@" + g.files[m.file].path + ":" + std::to_string(m.line);
    }
    marks.push_back(mark);
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"printf", "LOG@log.h:4"}));
  ASSERT_EQ(g.macros.size(), 1U);
}

TEST(GraphBuilderTest, KeepsCallsOfOneNameApartByKind) {
  GraphBuilder builder;
  builder.begin_file("a.c", 9);
  const NameId f = builder.names().intern("f");
  const NameId x = builder.names().intern("x");
  builder.add_definition(f, 1);
  builder.add_call(x, 2, 1, {CallKind::kIndirect});
  builder.add_call(x, 3, 1);
  builder.add_call(x, 4, 1, {CallKind::kIndirect});
  builder.end_file();
  const CallGraph g = builder.finish();
  ASSERT_EQ(g.calls_of(0).size(), 2U);
  EXPECT_EQ(g.calls_of(0)[0].kind, CallKind::kIndirect);
  EXPECT_EQ(ids(g.lines_of(g.calls_of(0)[0])), (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(g.calls_of(0)[1].kind, CallKind::kDirect);
  ASSERT_EQ(g.undefined.size(), 1U);  // only the direct call is an undefined name
  EXPECT_EQ(ids(g.callers_of_undefined(0)), (std::vector<FunctionId>{0}));
}

// Each call keeps whether a condition may exclude it and whether the configuration does.
TEST(GraphBuilderTest, KeepsEachCallsConditions) {
  GraphBuilder builder;
  builder.begin_file("a.c", 9);
  const NameId f = builder.names().intern("f");
  const NameId x = builder.names().intern("x");
  builder.add_definition(f, 1);
  builder.add_call(x, 2, 1);
  builder.add_call(x, 3, 1, {CallKind::kDirect, kNoId, true});
  builder.add_call(x, 4, 1, {CallKind::kDirect, kNoId, true, true});
  builder.end_file();
  const CallGraph g = builder.finish();
  EXPECT_EQ(g.call_conditional,
            (std::vector<std::uint8_t>{0, CallGraph::kConditional,
                                       CallGraph::kConditional | CallGraph::kLeftOut}));
}

TEST(GraphBuilderTest, BindsThroughTheIncludeGraphItIsGiven) {
  // A graph handed to finish() is used as it is, its inputs numbered as the files.
  const std::vector<std::string> paths = {"h.h", "a.c"};
  const std::vector<std::vector<IncludeDirective>> includes = {{}, {{"h.h", false, 1}}};
  const IncludeGraph given(paths, includes, {});
  GraphBuilder builder;
  add_scanned(builder, "h.h", scanned_of({defined("helper", "", true)}, {}));
  add_scanned(builder, "a.c", scanned_of({defined("main"), called("helper")}, {}));
  BindingRules rules;
  rules.mode = BindingMode::kLinkage;
  rules.includes = &given;
  const CallGraph g = builder.finish(rules);
  EXPECT_EQ(g.calls_of(1)[0].target, 0U);
  EXPECT_EQ(g.files[1].includes, (std::vector<FileId>{0}));
  EXPECT_EQ(ids(g.callers_of(0)), (std::vector<FunctionId>{1}));
}

}  // namespace
}  // namespace corvane
