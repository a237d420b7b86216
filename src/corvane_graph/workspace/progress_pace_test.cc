#include "corvane_graph/workspace/progress_pace.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

TEST(ProgressPaceTest, ShowsTheFirstUpdateThenOneAnIntervalApart) {
  ProgressPace pace(100);
  const std::pair<std::uint64_t, bool> times[] = {
      {5000, true},  {5000, false}, {5099, false}, {5100, true},
      {5150, false}, {5300, true},  {0, true},  // a clock that went back starts again
  };
  for (const auto& [now, due] : times) EXPECT_EQ(pace.due(now), due) << now;
}

}  // namespace
}  // namespace corvane
