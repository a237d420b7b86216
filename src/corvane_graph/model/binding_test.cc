// GraphBuilder's binding against the plain rule, on random graphs: many files, names
// defined in many of them (some twice in one file), calls from everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "support/reference_binding.h"

namespace corvane {
namespace {

struct RandomGraph {
  std::uint32_t seed;
  std::uint32_t files;
  std::uint32_t names;
  std::uint32_t max_definitions;  // per file
  std::uint32_t max_calls;        // per body
};

// Returns a graph of `shape`'s files, with names drawn so that the low-numbered ones are
// defined in most files and called most, the last quarter never defined, and some files
// skipped.
CallGraph random_graph(const RandomGraph& shape) {
  std::mt19937 random(shape.seed);
  const auto below = [&](std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
  };
  // The smaller of two draws: low numbers come often.
  const auto name = [&](std::uint32_t n) { return std::min(below(n), below(n)); };
  const std::uint32_t defined = shape.names - shape.names / 4;
  GraphBuilder builder;
  std::vector<NameId> ids;
  for (std::uint32_t n = 0; n < shape.names; ++n) {
    ids.push_back(builder.names().intern("n" + std::to_string(n)));
  }
  for (std::uint32_t file = 0; file < shape.files; ++file) {
    const std::string path = "f" + std::to_string(file) + ".c";
    if (below(10) == 0) {
      builder.add_skipped(path, "Permission denied");
      continue;
    }
    builder.begin_file(path, 100);
    std::uint32_t line = 1;
    for (std::uint32_t k = below(3); k > 0; --k) builder.add_call(ids[name(shape.names)], line++);
    for (std::uint32_t d = below(shape.max_definitions + 1); d > 0; --d) {
      builder.add_definition(ids[name(defined)], line++);
      for (std::uint32_t k = below(shape.max_calls + 1); k > 0; --k) {
        builder.add_call(ids[name(shape.names)], line++);
      }
    }
    builder.end_file();
  }
  return builder.finish();
}

class BindingTest : public ::testing::TestWithParam<RandomGraph> {};

TEST_P(BindingTest, ChoosesWhatThePlainRuleChooses) {
  const CallGraph g = random_graph(GetParam());
  ASSERT_GT(g.duplicates.size(), 0U);
  std::size_t own_file = 0;
  std::size_t elsewhere = 0;
  std::size_t undefined = 0;
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    for (const Callee& c : g.calls_of(f)) {
      const FunctionId expected = reference::bound_definition(g, f, c.name);
      ASSERT_EQ(c.target, expected) << "call of " << g.names[c.name] << " in " << f;
      if (expected == kNoId) {
        ASSERT_NE(c.undefined, kNoId);
        EXPECT_EQ(g.undefined[c.undefined].name, c.name);
        ++undefined;
      } else if (g.functions[expected].file == g.functions[f].file) {
        ++own_file;
      } else {
        ++elsewhere;
      }
    }
  }
  // Every way of choosing was taken.
  EXPECT_GT(own_file, 0U);
  EXPECT_GT(elsewhere, 0U);
  EXPECT_GT(undefined, 0U);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BindingTest,
                         ::testing::Values(RandomGraph{1, 2000, 60, 6, 5},
                                           RandomGraph{2, 500, 12, 10, 8},
                                           RandomGraph{3, 3000, 400, 4, 6},
                                           RandomGraph{4, 50, 30, 20, 3}),
                         [](const ::testing::TestParamInfo<RandomGraph>& p) {
                           return "seed" + std::to_string(p.param.seed);
                         });

}  // namespace
}  // namespace corvane
