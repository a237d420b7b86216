#include "pipeline/thread_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace corvane::pipeline {
namespace {

TEST(ThreadCountTest, TakesADecimalCountAndFallsBackToTheCores) {
  struct Case {
    std::optional<std::string_view> setting;
    std::size_t cores;
    std::size_t threads;
  };
  const Case cases[] = {
      {std::nullopt, 15, 15},
      {"", 15, 15},
      {"1", 15, 1},
      {"4", 15, 4},
      {"015", 2, 15},
      {"256", 15, 256},
      {"257", 15, 256},
      {"0", 15, 15},
      {"000", 6, 6},
      {"-1", 15, 15},
      {"+4", 15, 15},
      {" 4", 15, 15},
      {"4 ", 15, 15},
      {"4x", 15, 15},
      {"four", 15, 15},
      {"0x10", 15, 15},
      {"99999999999999999999999999", 15, 256},
      {std::nullopt, 0, 1},
      {"x", 0, 1},
      {std::nullopt, 1000, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thread_count(c.setting, c.cores), c.threads)
        << (c.setting ? std::string(*c.setting) : "(unset)") << " with " << c.cores << " cores";
  }
}

}  // namespace
}  // namespace corvane::pipeline
