#include "platform/cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace corvane {
namespace {

TEST(UsableCores, CountsOnlyTheProcessorsAThreadIsConfinedTo) {
  EXPECT_GE(usable_cores().value_or(0), 1U);
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  std::size_t confined = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) confined = usable_cores().value_or(0);
  }).join();
  EXPECT_EQ(confined, 1U);
}

}  // namespace
}  // namespace corvane
