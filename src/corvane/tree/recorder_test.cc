#include "corvane/tree/recorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "corvane/tree/printer.h"
#include "support/test_tables.h"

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
  replay(recorded, both, both, [](const NameNode*) { FAIL() << "no root is skipped"; });
  StringSink direct;
  print_forest(graph->first, 3, kAsciiGlyphs, 1, direct, direct);
  EXPECT_EQ(both.str(), direct.str());
}

TEST(RecorderTest, SkipsTheRootThatDoesNotFitWholeAndGoesOn) {
  WorkBuffers work(kAsciiGlyphs, 3);
  struct Case {
    std::size_t limit;
    std::size_t granted;  // bytes the reservations may take in all
  };
  // The first and last roots fit in the smallest room a recording takes, the middle one
  // does not: either the limit or a refused reservation leaves it out.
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
    EXPECT_EQ(recorded.text(), "a()\n  +---x(*)\ne()\n  +---x(*)\n") << c.limit;
    EXPECT_TRUE(recorded.cuts.empty());
    ASSERT_EQ(recorded.skipped.size(), 1U);
    EXPECT_EQ(recorded.skipped[0].at, 15U);
    EXPECT_EQ(recorded.skipped[0].root, large->first->next) << c.limit;
    EXPECT_EQ(recorded.rest, nullptr);
    // Replayed, the skipped root is printed in its place.
    StringSink both;
    replay(recorded, both, both, [&](const NameNode* root) {
      print_roots(root, root->next, 3, work, both, [&both] { both.write("nest too deep\n"); });
    });
    StringSink direct;
    print_forest(large->first, 3, kAsciiGlyphs, 1, direct, direct);
    EXPECT_EQ(both.str(), direct.str());
  }
}

}  // namespace
}  // namespace corvane
