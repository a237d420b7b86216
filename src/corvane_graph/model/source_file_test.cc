#include "corvane_graph/model/source_file.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LineMapTest, MapsOffsetsAndRestartsForAnEarlierOne) {
  LineMap map("ab\ncd\n\nef");
  EXPECT_EQ(map.line_of(0), 1U);
  EXPECT_EQ(map.line_of(3), 2U);
  EXPECT_EQ(map.line_of(7), 4U);
  EXPECT_EQ(map.line_of(2), 1U);
  EXPECT_EQ(map.line_of(100), 4U);
}

}  // namespace
}  // namespace corvane
