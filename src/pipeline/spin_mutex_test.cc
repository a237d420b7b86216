#include "pipeline/spin_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace corvane::pipeline {
namespace {

// More threads than most machines have cores, so that some holders are stopped while
// others wait and the sleeping path is taken too.
TEST(SpinMutex, LetsOneThreadAtATimeIn) {
  SpinMutex mutex;
  long count = 0;
  int inside = 0;
  bool overlapped = false;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 32; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 5000; ++i) {
          const std::lock_guard lock(mutex);
          if (++inside != 1) overlapped = true;
          ++count;
          --inside;
        }
      });
    }
  }
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(count, 32L * 5000);
  EXPECT_TRUE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace corvane::pipeline
