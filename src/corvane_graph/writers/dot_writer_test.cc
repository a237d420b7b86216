#include "corvane_graph/writers/dot_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "graph_support.h"

namespace corvane {
namespace {

std::string dot(const CallGraph& g, const DotStarts& starts, const DotOptions& options) {
  StringSink out;
  write_dot(g, starts, options, out);
  return out.str();
}

const char* const kChain =
    "int a(void) { b(); puts(); }\nint b(void) { c(); }\nint c(void) { d(); }\n"
    "int d(void) { }\n";

TEST(DotWriterTest, DrawsTheWholeGraph) {
  const CallGraph g = testing::graph_of({{"a.c", kChain}});
  EXPECT_EQ(dot(g, {}, {}),
            "digraph \"corvane-graph\" {\n"
            "  graph [rankdir=LR];\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "  f0 [label=\"a\\na.c:1\"];\n"
            "  f1 [label=\"b\\na.c:2\"];\n"
            "  f2 [label=\"c\\na.c:3\"];\n"
            "  f3 [label=\"d\\na.c:4\"];\n"
            "  u0 [label=\"puts\", shape=ellipse, style=dashed];\n"
            "  f0 -> f1;\n"
            "  f0 -> u0 [style=dashed];\n"
            "  f1 -> f2;\n"
            "  f2 -> f3;\n"
            "  subgraph \"cluster_legend\" {\n"
            "    label=\"Legend\";\n"
            "    style=dashed;\n"
            "    legend_undefined [label=\"not defined in the input\", shape=ellipse, "
            "style=dashed];\n"
            "  }\n"
            "}\n");
}

TEST(DotWriterTest, CutsToTheNeighbourhoodOfAFunction) {
  const CallGraph g = testing::graph_of({{"a.c", kChain}});
  const std::vector<FunctionId> b{1};
  DotOptions options;
  options.depth = 1;
  const std::string forward = dot(g, {b, kNoId}, options);
  EXPECT_NE(
      forward.find("  f1 [label=\"b\\na.c:2\"];\n  f2 [label=\"c\\na.c:3\", peripheries=2];\n"),
      std::string::npos);
  EXPECT_EQ(forward.find("f0 "), std::string::npos);
  EXPECT_NE(forward.find("  f1 -> f2;\n  subgraph \"cluster_legend\" {\n"), std::string::npos);
  EXPECT_NE(forward.find("    legend_cut [label=\"calls not drawn\", peripheries=2];\n  }\n}\n"),
            std::string::npos);
  options.callers = true;
  const std::string backward = dot(g, {b, kNoId}, options);
  EXPECT_NE(backward.find("  f0 -> f1;\n}"), std::string::npos);
  EXPECT_EQ(backward.find("f2 "), std::string::npos);
  const std::string of_puts = dot(g, {{}, 0}, options);
  EXPECT_NE(of_puts.find("  f0 -> u0 [style=dashed];\n  subgraph"), std::string::npos);
}

TEST(DotWriterTest, DrawsTheMostCalledEdgesAndCountsTheRest) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); c(); c(); d(); d(); d(); e(); }\nint b(void) { }\n"
                          "int c(void) { b(); }\n"}});
  DotOptions options;
  options.max_children = 2;
  options.depth = 1;
  const std::vector<FunctionId> a{0};
  EXPECT_EQ(dot(g, {a, kNoId}, options),
            "digraph \"corvane-graph\" {\n"
            "  graph [rankdir=LR];\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "  f0 [label=\"a\\na.c:1\"];\n"
            "  f2 [label=\"c\\na.c:3\", peripheries=2];\n"
            "  u0 [label=\"d\", shape=ellipse, style=dashed];\n"
            "  m0 [label=\"+2 more\", shape=note];\n"
            "  f0 -> f2;\n"
            "  f0 -> u0 [style=dashed];\n"
            "  f0 -> m0 [style=dotted];\n"
            "  subgraph \"cluster_legend\" {\n"
            "    label=\"Legend\";\n"
            "    style=dashed;\n"
            "    legend_cut [label=\"calls not drawn\", peripheries=2];\n"
            "    legend_undefined [label=\"not defined in the input\", shape=ellipse, "
            "style=dashed];\n"
            "    legend_more [label=\"+N more: calls left out\", shape=note];\n"
            "  }\n"
            "}\n");
  // Walking callers, the node stands for callers and leads in.
  options.callers = true;
  options.max_children = 1;
  const std::vector<FunctionId> b{1};
  const std::string callers = dot(g, {b, kNoId}, options);
  EXPECT_NE(callers.find("  f0 -> f1;\n  m1 -> f1 [style=dotted];\n"), std::string::npos)
      << callers;
  EXPECT_EQ(callers.find("f2 -> f1"), std::string::npos);
}

TEST(DotWriterTest, GroupsFilesInClusters) {
  const CallGraph g =
      testing::graph_of({{"x\"y.c", "int a(void) { b(); }\n"}, {"b.c", "int b(void) { }\n"}});
  DotOptions options;
  options.clusters = true;
  const std::string text = dot(g, {}, options);
  EXPECT_NE(text.find("  subgraph \"cluster_0\" {\n    label=\"x\\\"y.c\";\n    f0 "
                      "[label=\"a\\nx\\\"y.c:1\"];\n  }\n"),
            std::string::npos);
  EXPECT_NE(text.find("  subgraph \"cluster_1\" {\n"), std::string::npos);
}

TEST(DotWriterTest, MarksEdgesMadeByMacrosAndDrawsDirectCallsOnly) {
  // main's call through a pointer (read) and its reference to handler are not drawn.
  const CallGraph g = testing::graph_with_macros();
  const std::string whole = dot(g, {}, {});
  EXPECT_EQ(whole,
            "digraph \"corvane-graph\" {\n"
            "  graph [rankdir=LR];\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "  f0 [label=\"helper\\na.c:1\"];\n"
            "  f1 [label=\"main\\na.c:3\"];\n"
            "  f2 [label=\"handler\\na.c:6\"];\n"
            "  f3 [label=\"helper\\nb.c:1\"];\n"
            "  u0 [label=\"fail\", shape=ellipse, style=dashed];\n"
            "  f0 -> u0 [style=dashed, arrowhead=empty, tooltip=\"via ASSERT\"];\n"
            "  f1 -> f0 [arrowhead=empty, tooltip=\"via WRAP\"];\n"
            "  f1 -> u0 [style=dashed];\n"
            "  subgraph \"cluster_legend\" {\n"
            "    label=\"Legend\";\n"
            "    style=dashed;\n"
            "    legend_undefined [label=\"not defined in the input\", shape=ellipse, "
            "style=dashed];\n"
            "    legend_via [label=\"calls made by a macro (named in the tooltip)\", "
            "shape=plaintext];\n"
            "    legend_via_callee [label=\"\", shape=point];\n"
            "    legend_via -> legend_via_callee [arrowhead=empty];\n"
            "  }\n"
            "}\n");
  // Cut around main, ranked, one step: handler, referred to only, is not reached, and main
  // has nothing left out but its direct calls.
  DotOptions options;
  options.depth = 1;
  options.max_children = 2;
  const std::vector<FunctionId> main_id{1};
  const std::string cut = dot(g, {main_id, kNoId}, options);
  EXPECT_EQ(cut.find("f2 "), std::string::npos) << cut;
  EXPECT_EQ(cut.find("m1 "), std::string::npos) << cut;
  EXPECT_NE(cut.find("  f0 [label=\"helper\\na.c:1\", peripheries=2];\n"), std::string::npos);
  EXPECT_NE(cut.find("  f1 -> f0 [arrowhead=empty, tooltip=\"via WRAP\"];\n"), std::string::npos);
  // Walking callers from handler: nothing calls it.
  options.callers = true;
  const std::vector<FunctionId> handler{2};
  EXPECT_EQ(dot(g, {handler, kNoId}, options).find("->"), std::string::npos);
}

TEST(DotWriterTest, QuotesAnyBytesAsText) {
  EXPECT_EQ(dot_quoted_text("plain"), "plain");
  EXPECT_EQ(dot_quoted_text("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(dot_quoted_text("\n\x01\x7F\xC2\x9B"), "\\\\n\\\\x01\\\\x7f\\\\xc2\\\\x9b");
  EXPECT_EQ(dot_quoted_text("src\\lib\\x.c"), "src\\\\lib\\\\x.c");
  EXPECT_EQ(dot_quoted_text("src\\x1f.c"), "src\\\\\\\\x1f.c");
  EXPECT_EQ(dot_quoted_text("\xFF<b>"), "\xEF\xBF\xBD<b>");
  EXPECT_EQ(dot_quoted_text("&lt;script&gt;.c"), "&amp;lt;script&amp;gt;.c");
  EXPECT_EQ(dot_quoted_text("a&&b&#60;"), "a&amp;&amp;b&amp;#60;");
}

}  // namespace
}  // namespace corvane
