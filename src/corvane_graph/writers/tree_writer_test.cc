#include "corvane_graph/writers/tree_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "graph_support.h"

namespace corvane {
namespace {

// main calls init, run, printf and init again; run calls step and itself; step calls
// init; report calls printf: the forest of Corvane's own worked example.
const char* const kWorked =
    "int main(void) { init(); run(); printf(); init(); }\n"
    "int init(void) { }\n"
    "int run(void) { step(); run(); }\n"
    "int step(void) { init(); }\n"
    "int report(void) { printf(); }\n";

std::string tree(const CallGraph& g, std::span<const FunctionId> starts, TreeOptions options = {}) {
  StringSink out;
  write_tree(g, starts, options, out);
  return out.str();
}

TEST(TreeWriterTest, DrawsCorvanesForestWhenNothingIsReachedTwice) {
  const CallGraph g = testing::graph_of({{"a.c", kWorked}});
  EXPECT_EQ(tree(g, g.roots),
            "main()\n"
            "  +---init()\n"
            "  +---run()\n"
            "  |     +---step()\n"
            "  |     |     +---init()\n"
            "  |     +---run()\n"
            "  |           +---(recursion)\n"
            "  +---printf(*)\n"
            "report()\n"
            "  +---printf(*)\n");
}

TEST(TreeWriterTest, ExpandsEachFunctionOnceAndPointsBackToIt) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); c(); }\nint b(void) { c(); }\nint c(void) { d(); }\n"
                          "int z(void) { b(); }\n"}});
  EXPECT_EQ(tree(g, g.roots),
            "a()\n"
            "  +---b()\n"
            "  |     +---c()\n"
            "  |           +---d(*)\n"
            "  +---c() [see 3]\n"
            "z()\n"
            "  +---b() [see 2]\n");
  TreeOptions jis;
  jis.glyphs = &kShiftJisGlyphs;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{0}, jis),
            "a()\n"
            "  \x84\xA5\x84\x9F"
            "b()\n"
            "  \x84\xA0    \x84\xA4\x84\x9F"
            "c()\n"
            "  \x84\xA0          \x84\xA4\x84\x9F"
            "d(*)\n"
            "  \x84\xA4\x84\x9F"
            "c() [see 3]\n");
}

TEST(TreeWriterTest, MarksTheNodesThatTheDepthCuts) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); x(); }\nint b(void) { c(); }\nint c(void) { d(); }\n"
                          "int e(void) { c(); }\n"}});
  TreeOptions cut;
  cut.depth = 2;
  // A function cut at one place is expanded where it comes again within reach.
  EXPECT_EQ(tree(g, g.roots, cut),
            "a()\n"
            "  +---b()\n"
            "  |     +---c() [...]\n"
            "  +---x(*)\n"
            "e()\n"
            "  +---c()\n"
            "        +---d(*)\n");
  cut.depth = 0;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{2}, cut), "c() [...]\n");
}

TEST(TreeWriterTest, DrawsCallersTheSameWay) {
  const CallGraph g = testing::graph_of({{"a.c", kWorked}});
  TreeOptions callers;
  callers.callers = true;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{1}, callers),
            "init()\n"
            "  +---main()\n"
            "  +---step()\n"
            "        +---run()\n"
            "              +---main()\n"
            "              +---run()\n"
            "                    +---(recursion)\n");
  StringSink out;
  write_undefined_callers_tree(g, 0, callers, out);
  EXPECT_EQ(out.str(), "printf(*)\n  +---main()\n  +---report()\n");
}

TEST(TreeWriterTest, SaysWhichDefinitionOfARepeatedName) {
  const CallGraph g =
      testing::graph_of({{"a.c", "static int s(void) { }\nint a(void) { s(); }\n"},
                         {"b.c", "static int s(void) { q(); }\nint b(void) { s(); }\n"}});
  EXPECT_EQ(tree(g, g.roots),
            "a()\n"
            "  +---s() <a.c:1>\n"
            "b()\n"
            "  +---s() <b.c:1>\n"
            "        +---q(*)\n");
}

TEST(TreeWriterTest, WritesADeepChainWhole) {
  std::string text;
  const int n = 1000;
  for (int i = 0; i < n; ++i) {
    text += "int f" + std::to_string(i) + "(void) { f" + std::to_string(i + 1) + "(); }\n";
  }
  const CallGraph g = testing::graph_of({{"a.c", text}});
  const std::string out = tree(g, g.roots);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), n + 1);
  EXPECT_TRUE(out.ends_with("+---f1000(*)\n"));
}

}  // namespace
}  // namespace corvane
