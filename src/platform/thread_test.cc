#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

TEST(Thread, RunsItsBodyOnceOnAnotherThreadAndIsJoinedWhenLetGo) {
  std::atomic<int> runs{0};
  std::thread::id ran_on;
  {
    const Thread thread([&] {
      ran_on = std::this_thread::get_id();
      ++runs;
    });
    EXPECT_TRUE(thread.joinable());
  }
  EXPECT_EQ(runs.load(), 1);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(Thread, JoinWaitsForTheEndAndLeavesNoThread) {
  bool done = false;
  Thread thread([&] { done = true; });
  thread.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(thread.joinable());
  thread.join();  // nothing held: nothing to do
  EXPECT_FALSE(Thread().joinable());
}

TEST(Thread, MovesWithItsOwnerAndTakesMoveOnlyBodies) {
  auto value = std::make_unique<int>(7);
  int seen = 0;
  std::vector<Thread> threads;
  threads.emplace_back([&seen, owned = std::move(value)] { seen = *owned; });
  Thread moved = std::move(threads.front());
  EXPECT_FALSE(threads.front().joinable());
  EXPECT_TRUE(moved.joinable());
  moved = Thread();  // joins the thread it held
  EXPECT_EQ(seen, 7);
}

TEST(Thread, ManyRunSideBySide) {
  std::atomic<int> runs{0};
  {
    std::vector<Thread> threads;
    for (int t = 0; t < 16; ++t) threads.emplace_back([&] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 16);
}

}  // namespace
}  // namespace corvane
