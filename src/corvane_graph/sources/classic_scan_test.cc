/*
 * Checks the lines, columns and block ends that a scan records, and the text conversion they rest
 * on. The first tests build a call graph from small C texts held in the test and compare its
 * numbers with ones that hold for the text as stored, before CR LF or trigraphs are converted. The
 * last test builds a graph by two routes, scanning straight into a builder and adding separately
 * scanned files, and expects the same result.
 */
#include "corvane_graph/sources/classic_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_graph/sources/converted_text.h"
#include "graph_support.h"

namespace corvane {
namespace {

struct LineCase {
  const char* what;
  std::string text;
  std::uint32_t definition_line;
  std::uint32_t call_line;
  std::uint32_t disk_lines;
};

class LineNumberTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineNumberTest, AreTheLinesOfTheFileOnDisk) {
  const LineCase& c = GetParam();
  const CallGraph g = testing::graph_of({{"a.c", c.text}});
  // Each case has one function that makes one call; the sizes are asserted, not expected, because
  // element 0 is read next.
  ASSERT_EQ(g.functions.size(), 1U) << c.what;
  EXPECT_EQ(g.functions[0].line, c.definition_line) << c.what;
  ASSERT_EQ(g.calls_of(0).size(), 1U) << c.what;
  EXPECT_EQ(g.lines_of(g.calls_of(0)[0])[0], c.call_line) << c.what;
  EXPECT_EQ(g.files[0].lines, c.disk_lines) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineNumberTest,
    ::testing::Values(
        LineCase{"LF", "\n\nint f(void)\n{\n  g();\n}\n", 3, 5, 6},
        LineCase{"CR LF", "\r\n\r\nint f(void)\r\n{\r\n  g();\r\n}\r\n", 3, 5, 6},
        LineCase{"a lone CR ends no line", "int f(void)\r{\r  g();\r}\n", 1, 1, 1},
        LineCase{"splice", "int f(void) { x = 1 + \\\n  \\\n  g(); }", 1, 3, 3},
        LineCase{"trigraphs", "?\?=if 1\n?\?=endif\nint f(void) ?\?<\n g(); ?\?/\n ?\?>\n", 3, 4,
                 5},
        LineCase{"comment lines", "/* a\n b\n c */ int f(void) { // x\n g(); }\n", 3, 4, 4},
        LineCase{"no final line feed", "int f(void) {\n g(); }", 1, 2, 2}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return "case" + std::to_string(p.index); });

struct PlaceCase {
  const char* what;
  std::string text;
  std::vector<std::uint32_t> end_lines;  // of each function
  std::vector<std::uint32_t> columns;    // of each call, in the order of the functions
};

// Columns count bytes from 1, a tab being one: in the first case g is at 2 and h at 7 on the
// tabbed line, and k at 3 on the next. A block left open ends on the last line, here 3, which
// holds only a line feed.
TEST(PlacesTest, AreTheEndLinesOfBlocksAndTheColumnsOfCalls) {
  const PlaceCase cases[] = {
      {"one block", "int f(void)\n{\n\tg(); h(1,\n  k());\n}\n", {5}, {2, 7, 3}},
      {"CR LF", "int f(void) {\r\n  g();\r\n}\r\n", {3}, {3}},
      {"inner blocks", "int f(void) {\n if (x) { g(); }\n}\nint h(void) { }\n", {3, 4}, {11}},
      {"left open", "int f(void) {\n g();\n\n", {3}, {2}},
      {"a block inside", "int f(void) { struct s { int a; } v; g(); }\n", {1}, {38}},
      {"unmatched close", "} int f(void) { g(); }\n}\n", {1}, {}},
  };
  for (const PlaceCase& c : cases) {
    const CallGraph g = testing::graph_of({{"a.c", c.text}});
    std::vector<std::uint32_t> ends;
    std::vector<std::uint32_t> columns;
    for (FunctionId f = 0; f < g.functions.size(); ++f) {
      ends.push_back(g.functions[f].end_line);
      for (const Callee& callee : g.calls_of(f)) {
        for (const std::uint32_t column : g.columns_of(callee)) columns.push_back(column);
      }
    }
    EXPECT_EQ(ends, c.end_lines) << c.what;
    EXPECT_EQ(columns, c.columns) << c.what;
  }
}

TEST(ConvertSourceTest, ConvertsAsCorvaneDoes) {
  // The 0x1A ends the input, so `tail` is gone; the lone CR stays while CR LF becomes LF.
  const SourceText t = convert_source("a?\?=b\r\nc\rd\x1Atail");
  EXPECT_EQ(std::string(t.bytes.get(), t.length), "a#b\nc\rd");
  EXPECT_EQ(count_disk_lines(""), 0U);
  EXPECT_EQ(count_disk_lines("x"), 1U);
  EXPECT_EQ(count_disk_lines("x\ny\n"), 2U);
}

TEST(ScanIntoTest, TakesFilesOfAnySizeAndNamesWhole) {
  const std::string long_name(5000, 'n');
  std::string text = "int main(void) { " + long_name + "(); }\n";
  for (int i = 0; i < 8000; ++i) text += "int f" + std::to_string(i) + "(void) { g(); }\n";
  ASSERT_GT(text.size(), 65536U);
  const CallGraph g = testing::graph_of({{"big.c", text}});
  ASSERT_EQ(g.functions.size(), 8001U);
  EXPECT_EQ(g.names[g.calls_of(0)[0].name], long_name);
  EXPECT_EQ(g.functions[8000].line, 8001U);
}

TEST(ScanFileTest, GivesTheGraphThatScanningIntoTheBuilderGives) {
  const std::string a = "int t[] = { x(1) };\r\nint main(void)\n{ f(); g(); f(); }\n";
  const std::string b = "int f(void) ?\?< g(); ?\?>\nint g(void) { // h();\n }\n";
  GraphBuilder direct;
  testing::scan_into(direct, "a.c", a, true);
  testing::scan_into(direct, "b.c", b, true);
  const ScannedFile sa = scan_file(a, true);
  const ScannedFile sb = scan_file(b, true);
  GraphBuilder apart;
  add_scanned(apart, "a.c", sa);
  add_scanned(apart, "b.c", sb);
  const CallGraph g1 = direct.finish();
  const CallGraph g2 = apart.finish();
  ASSERT_EQ(g1.functions.size(), 3U);
  ASSERT_EQ(g2.functions.size(), 3U);
  for (FunctionId f = 0; f < 3; ++f) {
    EXPECT_EQ(g1.name_of(f), g2.name_of(f));
    EXPECT_EQ(g1.functions[f].line, g2.functions[f].line);
    ASSERT_EQ(g1.calls_of(f).size(), g2.calls_of(f).size());
    for (std::size_t i = 0; i < g1.calls_of(f).size(); ++i) {
      EXPECT_EQ(g1.names[g1.calls_of(f)[i].name], g2.names[g2.calls_of(f)[i].name]);
      EXPECT_EQ(g1.calls_of(f)[i].target, g2.calls_of(f)[i].target);
    }
  }
  // The call x(1) stands in an initializer outside any function, so it has no owner.
  EXPECT_EQ(g1.files[0].unowned_calls, 1U);
  EXPECT_EQ(g2.files[0].unowned_calls, 1U);
  EXPECT_EQ(g2.files[1].lines, 3U);
  EXPECT_EQ(sa.names.size(), 5U);  // x, main, f, g, f
  EXPECT_EQ(sa.text(sa.names[1]), "main");
  EXPECT_EQ(sa.names[1].line, 2U);
}

}  // namespace
}  // namespace corvane
