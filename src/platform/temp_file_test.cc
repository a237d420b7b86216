#include "platform/temp_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "test_support.h"

namespace corvane {
namespace {

// Returns true when another open of `path` could take the exclusive lock right now.
bool lock_is_free(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return true;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

TEST(TempFile, HoldsTheLockUntilRemovedOrReleased) {
  testing::ScratchDir dir;
  const std::string path = dir.file("cvn19921.018");
  {
    std::optional<TempFile> file = TempFile::create(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(lock_is_free(path));
    std::optional<TempFile> moved = std::move(file);
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(std::filesystem::exists(path)) << "releasing leaves the file";
  EXPECT_TRUE(lock_is_free(path));

  std::optional<TempFile> file = TempFile::create(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->remove());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFile, ASecondRunWaitsAndThenOpensTheNewFile) {
  testing::ScratchDir dir;
  const std::string path = dir.file("shared.tmp");
  std::optional<TempFile> first = TempFile::create(path);
  ASSERT_TRUE(first.has_value());
  dir.write("shared.tmp", "first run's lines\n");

  auto second = std::async(std::launch::async, [&] { return TempFile::create(path); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(testing::read_bytes(path), "first run's lines\n") << "the waiting run empties nothing";

  first->remove();
  std::optional<TempFile> file = second.get();
  ASSERT_TRUE(file.has_value());
  // The second run holds the lock on the file that is at the path now.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(lock_is_free(path));
}

TEST(TempFile, EmptiesAFileThatADeadRunLeftBehind) {
  testing::ScratchDir dir;
  const std::string path = dir.write("left.tmp", "stale\n");
  std::optional<TempFile> file = TempFile::create(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(testing::read_bytes(path), "");
}

}  // namespace
}  // namespace corvane
