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
  EXPECT_NE(forward.find("  f1 -> f2;\n}"), std::string::npos);
  options.callers = true;
  const std::string backward = dot(g, {b, kNoId}, options);
  EXPECT_NE(backward.find("  f0 -> f1;\n}"), std::string::npos);
  EXPECT_EQ(backward.find("f2 "), std::string::npos);
  const std::string of_puts = dot(g, {{}, 0}, options);
  EXPECT_NE(of_puts.find("  f0 -> u0 [style=dashed];\n}"), std::string::npos);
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

TEST(DotWriterTest, QuotesAnyBytesAsText) {
  EXPECT_EQ(dot_quoted_text("plain"), "plain");
  EXPECT_EQ(dot_quoted_text("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(dot_quoted_text("\n\x01\x7F"), "\\\\x0a\\\\x01\\\\x7f");
  EXPECT_EQ(dot_quoted_text("\xFF<b>"), "\xEF\xBF\xBD<b>");
  EXPECT_EQ(dot_quoted_text("&lt;script&gt;.c"), "&amp;lt;script&amp;gt;.c");
  EXPECT_EQ(dot_quoted_text("a&&b&#60;"), "a&amp;&amp;b&amp;#60;");
}

}  // namespace
}  // namespace corvane
