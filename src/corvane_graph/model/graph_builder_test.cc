#include "corvane_graph/model/graph_builder.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace corvane
