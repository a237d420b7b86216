#include "tree/recorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "support/test_tables.h"
#include "tree/printer.h"

namespace corvane {
namespace {

using testing::table_from;

// Three roots; at nest 3 the middle one's tree is cut twice.
const std::string kThreeRoots = "*a\n x\n*b\n c\n d\n*c\n y\n*d\n z\n*e\n x\n";

struct Graph {
  StringSink messages;
  std::unique_ptr<DefTable> table;
  const NameNode* first = nullptr;
};

std::unique_ptr<Graph> linked(const std::string& text) {
  auto graph = std::make_unique<Graph>();
  graph->table = table_from(text, graph->messages);
  graph->first = link_calls(*graph->table);
  return graph;
}

TEST(RecorderTest, ReplayWritesEachCutWhereItFell) {
  const std::unique_ptr<Graph> graph = linked(kThreeRoots);
  WorkBuffers work(kAsciiGlyphs, 3);
  const Reserve any = [](std::size_t) { return true; };
  const RecordedTrees recorded = record_roots(graph->first, nullptr, 3, work, 1 << 20, any);
  EXPECT_EQ(recorded.rest, nullptr);
  EXPECT_EQ(recorded.text(), "a()\n  +---x(*)\nb()\n  +---c()\n  +---d()\ne()\n  +---x(*)\n");
  EXPECT_EQ(recorded.cuts, (std::vector<std::uint32_t>{29, 39}));
  StringSink both;
  replay(recorded, both, both);
  StringSink direct;
  print_forest(graph->first, 3, kAsciiGlyphs, direct, direct);
  EXPECT_EQ(both.str(), direct.str());
}

TEST(RecorderTest, StopsWholeBeforeTheRootThatDoesNotFit) {
  WorkBuffers work(kAsciiGlyphs, 3);
  struct Case {
    std::size_t limit;
    std::size_t granted;  // bytes the reservations may take in all
  };
  // The first root fits in the smallest room a recording takes, the second does not:
  // either the limit or a refused reservation stops the recording there.
  for (const Case c : {Case{4100, 1 << 20}, Case{1 << 20, 4096 + 100}}) {
    std::size_t left = c.granted;
    const Reserve reserve = [&left](std::size_t bytes) {
      if (bytes > left) return false;
      left -= bytes;
      return true;
    };
    // The middle root prints more than 4 KiB once its callees list many lines.
    std::string big = "*a\n x\n*b\n";
    for (int i = 0; i < 300; ++i) big += " callee_with_a_long_name_" + std::to_string(i) + "\n";
    big += "*e\n x\n";
    const std::unique_ptr<Graph> large = linked(big);
    const RecordedTrees recorded = record_roots(large->first, nullptr, 3, work, c.limit, reserve);
    EXPECT_EQ(recorded.text(), "a()\n  +---x(*)\n") << c.limit;
    EXPECT_TRUE(recorded.cuts.empty());
    EXPECT_EQ(recorded.rest, large->first->next) << c.limit;
  }
}

}  // namespace
}  // namespace corvane
