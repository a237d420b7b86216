#include "pipeline/run_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::pipeline {
namespace {

// Work of a size that varies from job to job, so that jobs end out of their order.
std::uint64_t busy_work(std::size_t index) {
  std::uint64_t x = index + 1;
  const std::size_t rounds = ((index * 7919) % 13) * 300;
  for (std::size_t i = 0; i < rounds; ++i) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  return x;
}

// Records what the consumer writes, and can tell a waiting job when a text has arrived.
class WatchedSink final : public ByteSink {
 public:
  WatchedSink() : ByteSink(64) {}

  std::string text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  bool drain(std::span<const char> bytes) override {
    const std::lock_guard lock(mutex_);
    text_.append(bytes.data(), bytes.size());
    return true;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

struct Shape {
  std::size_t threads;
  std::size_t items;
  std::size_t bytes;
};

// Thread count 0 runs every job on the consumer's thread, as when no thread can be started.
constexpr Shape kShapes[] = {
    {0, 1, SIZE_MAX},  {0, 4, 100},  {1, 1, SIZE_MAX}, {2, 1, SIZE_MAX}, {3, 2, SIZE_MAX},
    {4, 16, SIZE_MAX}, {8, 5, 3000}, {16, 64, 100},    {16, 3, 0},
};

TEST(OrderedScanTest, ConsumesEveryResultAndItsProgressInInputOrder) {
  constexpr std::size_t kJobs = 300;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(testing::Message() << shape.threads << " threads, " << shape.items << " items, "
                                    << shape.bytes << " bytes");
    WatchedSink progress;
    std::vector<std::size_t> order;
    std::string expected;
    run_in_order(
        kJobs, {shape.threads, shape.items, shape.bytes},
        [](std::size_t index, JobContext& job) {
          report(job.progress(), {"start ", std::to_string(index), "\n"});
          const std::uint64_t value = busy_work(index);
          EXPECT_TRUE(job.reserve(index % 500));
          report(job.progress(), {"end ", std::to_string(index), "\n"});
          return std::make_pair(index, value);
        },
        [&](std::size_t index, std::pair<std::size_t, std::uint64_t>&& result) {
          EXPECT_EQ(result.first, index);
          EXPECT_EQ(result.second, busy_work(index));
          order.push_back(index);
          // The consumer's own writes fall between the jobs' texts.
          report(progress, {"took ", std::to_string(index), "\n"});
        },
        progress);
    for (std::size_t i = 0; i < kJobs; ++i) {
      expected += "start " + std::to_string(i) + "\nend " + std::to_string(i) + "\ntook " +
                  std::to_string(i) + "\n";
    }
    ASSERT_EQ(order.size(), kJobs);
    EXPECT_EQ(progress.text(), expected);
  }
}

TEST(OrderedScanTest, HoldsNoMoreJobsAndBytesThanTheWindow) {
  constexpr std::size_t kJobs = 400;
  constexpr std::size_t kJobBytes[] = {10, 700, 5, 1200, 0, 300};  // some above the budget
  constexpr std::size_t kLargestJob = 1200;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(testing::Message() << shape.threads << " threads, " << shape.items << " items, "
                                    << shape.bytes << " bytes");
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> consumed{0};
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> most_jobs{0};
    std::atomic<std::size_t> most_bytes_over{0};  // held beyond the budget and one job
    auto raise = [](std::atomic<std::size_t>& most, std::size_t value) {
      std::size_t seen = most.load();
      while (value > seen && !most.compare_exchange_weak(seen, value)) {
      }
    };
    WatchedSink progress;
    run_in_order(
        kJobs, {shape.threads, shape.items, shape.bytes},
        [&](std::size_t index, JobContext& job) {
          const std::size_t in_flight = ++started - consumed.load();
          raise(most_jobs, in_flight);
          const std::size_t bytes = kJobBytes[index % std::size(kJobBytes)];
          EXPECT_TRUE(job.reserve(bytes));
          // Only the oldest job may go beyond the budget, and only one job is the oldest.
          const std::size_t now = held += bytes;
          if (shape.bytes != SIZE_MAX && now > shape.bytes + kLargestJob) {
            raise(most_bytes_over, now - shape.bytes - kLargestJob);
          }
          busy_work(index);
          return bytes;
        },
        [&](std::size_t, std::size_t&& bytes) {
          held -= bytes;
          ++consumed;
        },
        progress);
    EXPECT_EQ(consumed.load(), kJobs);
    EXPECT_LE(most_jobs.load(), shape.items);
    EXPECT_EQ(most_bytes_over.load(), 0U);
  }
}

TEST(OrderedScanTest, ShowsWhatARunningJobPublishedBeforeItEnds) {
  WatchedSink progress;
  std::promise<void> shown;
  std::future<void> seen = shown.get_future();
  run_in_order(
      2, {2, 2, SIZE_MAX},
      [&](std::size_t index, JobContext& job) {
        report(job.progress(), {"now reading ", std::to_string(index), "\n"});
        if (index == 0) {
          // The job ends only once the consumer has shown its first line; a consumer that
          // waited for its end first would never get here.
          for (int i = 0; i < 1000 && progress.text() != "now reading 0\n"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          EXPECT_EQ(progress.text(), "now reading 0\n");
        }
        report(job.progress(), {"done ", std::to_string(index), "\n"});
        return index;
      },
      [](std::size_t, std::size_t&&) {}, progress);
  EXPECT_EQ(progress.text(), "now reading 0\ndone 0\nnow reading 1\ndone 1\n");
}

TEST(OrderedScanTest, AFailedJobEndsTheRunInItsTurn) {
  for (const std::size_t threads : {0U, 1U, 4U}) {
    WatchedSink progress;
    std::vector<std::size_t> order;
    EXPECT_THROW(run_in_order(
                     50, {threads, 8, SIZE_MAX},
                     [](std::size_t index, JobContext& job) {
                       report(job.progress(), {"job ", std::to_string(index), "\n"});
                       if (index == 20) {
                         job.progress().write("half a message");
                         throw std::runtime_error("job 20 fails");
                       }
                       return index;
                     },
                     [&](std::size_t index, std::size_t&&) { order.push_back(index); }, progress),
                 std::runtime_error);
    std::string expected;
    for (std::size_t i = 0; i <= 20; ++i) expected += "job " + std::to_string(i) + "\n";
    EXPECT_EQ(progress.text(), expected + "half a message") << "nothing of the jobs after it";
    ASSERT_EQ(order.size(), 20U);
    EXPECT_EQ(order.back(), 19U);
  }
}

TEST(OrderedScanTest, AFailedConsumerStopsTheWorkers) {
  WatchedSink progress;
  std::atomic<std::size_t> produced{0};
  EXPECT_THROW(run_in_order(
                   10000, {4, 8, 1},
                   [&](std::size_t index, JobContext& job) {
                     ++produced;
                     (void)job.reserve(1);  // the waiters are woken when the run ends
                     return index;
                   },
                   [](std::size_t index, std::size_t&&) {
                     if (index == 3) throw std::runtime_error("consumer fails");
                   },
                   progress),
               std::runtime_error);
  EXPECT_LE(produced.load(), 4U + 8U) << "no job starts beyond the window";
}

TEST(OrderedScanTest, RunsNothingForNoJobs) {
  WatchedSink progress;
  bool called = false;
  run_in_order(
      0, {4, 4, SIZE_MAX},
      [&](std::size_t, JobContext&) {
        called = true;
        return 0;
      },
      [&](std::size_t, int&&) { called = true; }, progress);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace corvane::pipeline
