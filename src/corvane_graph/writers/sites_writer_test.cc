#include "corvane_graph/writers/sites_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_support.h"

namespace corvane {
namespace {

std::string sites(const CallGraph& g, const Reach& reach) {
  StringSink out;
  write_sites(g, reach, out);
  return out.str();
}

std::string sites_from(const CallGraph& g, std::vector<FunctionId> starts, bool callers,
                       std::uint32_t depth) {
  return sites(g, Reach::from(g, starts, kNoId, callers, depth));
}

// Taken in the order z.c, a.c: the lines go by path, then line, then column.
const std::vector<std::pair<std::string, std::string>> kFiles{
    {"z.c", "int main(void) { run(); puts(); run(); }\n"},
    {"a.c", "int run(void) { step(); }\nint step(void)\n{ puts(); step(); }\n"}};

TEST(SitesWriterTest, ListsEveryCallByPathLineAndColumn) {
  const CallGraph g = testing::graph_of(kFiles);
  EXPECT_EQ(sites_from(g, {}, false, kNoId),
            "a.c:1:17: run -> step\n"
            "a.c:3:3: step -> puts\n"
            "a.c:3:11: step -> step\n"
            "z.c:1:18: main -> run\n"
            "z.c:1:25: main -> puts\n"
            "z.c:1:33: main -> run\n");
}

TEST(SitesWriterTest, TakesTheCutOfTheOtherFormats) {
  const CallGraph g = testing::graph_of(kFiles);
  // What run calls, one call deep; then who calls step, one and two calls up.
  EXPECT_EQ(sites_from(g, {1}, false, 1), "a.c:1:17: run -> step\n");
  EXPECT_EQ(sites_from(g, {2}, true, 1), "a.c:1:17: run -> step\na.c:3:11: step -> step\n");
  EXPECT_EQ(sites_from(g, {2}, true, 2),
            "a.c:1:17: run -> step\na.c:3:11: step -> step\nz.c:1:18: main -> run\n"
            "z.c:1:33: main -> run\n");
  // The callers of an undefined name.
  const UndefinedId puts = g.callees[testing::call_index(g, 0, "puts")].undefined;
  EXPECT_EQ(sites(g, Reach::from(g, {}, puts, true, 1)),
            "a.c:3:3: step -> puts\nz.c:1:25: main -> puts\n");
}

TEST(SitesWriterTest, NamesTheMacroOfACallAndLeavesOutWhatIsNoCall) {
  const CallGraph g = testing::graph_with_macros();
  // read is called through a pointer and handler is referred to: neither is a site.
  EXPECT_EQ(sites_from(g, {}, false, kNoId),
            "a.c:2:3: helper -> fail [via ASSERT]\n"
            "a.c:2:11: helper -> fail [via ASSERT]\n"
            "a.c:4:3: main -> helper [via WRAP]\n"
            "a.c:4:13: main -> fail\n");
}

}  // namespace
}  // namespace corvane
