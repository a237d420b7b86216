#include "platform/intermediate_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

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

TEST(IntermediateFile, HoldsTheLockUntilRemovedOrReleased) {
  testing::ScratchDir dir;
  const std::string path = dir.file("cvn19921.018");
  {
    std::optional<IntermediateFile> file = IntermediateFile::create(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(lock_is_free(path));
    std::optional<IntermediateFile> moved = std::move(file);
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(std::filesystem::exists(path)) << "releasing leaves the file";
  EXPECT_TRUE(lock_is_free(path));

  std::optional<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->remove());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(IntermediateFile, ASecondRunWaitsAndThenOpensTheNewFile) {
  testing::ScratchDir dir;
  const std::string path = dir.file("shared.tmp");
  std::optional<IntermediateFile> first = IntermediateFile::create(path);
  ASSERT_TRUE(first.has_value());
  dir.write("shared.tmp", "first run's lines\n");

  auto second = std::async(std::launch::async, [&] { return IntermediateFile::create(path); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(testing::read_bytes(path), "first run's lines\n") << "the waiting run empties nothing";

  EXPECT_TRUE(first->remove());
  std::optional<IntermediateFile> file = second.get();
  ASSERT_TRUE(file.has_value());
  // The second run holds the lock on the file that is at the path now.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(lock_is_free(path));
}

TEST(IntermediateFile, EmptiesAFileThatADeadRunLeftBehind) {
  testing::ScratchDir dir;
  const std::string path = dir.write("left.tmp", "stale\n");
  std::optional<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(testing::read_bytes(path), "");
}

// Returns the bytes of `file` read back through it.
std::string read_back(IntermediateFile& file) {
  std::unique_ptr<ByteReader> in = file.read_back();
  if (in == nullptr) return "<none>";
  std::string bytes;
  for (int c = in->get(); c != ByteReader::kEnd; c = in->get())
    bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Returns a function that writes `text` into the sink it is given.
auto writing(std::string_view text) {
  return [text](ByteSink& sink) { sink.write(text); };
}

TEST(IntermediateFile, AppendsEachSourceInTurnAndReadsThemBackFromTheStart) {
  testing::ScratchDir dir;
  std::optional<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->append(writing("*main\n puts\n show\n")), AppendResult::kWritten);
  EXPECT_EQ(file->append(writing("")), AppendResult::kWritten);
  EXPECT_EQ(read_back(*file), "*main\n puts\n show\n");
  EXPECT_EQ(file->append(writing("*show\n x\n")), AppendResult::kWritten);
  EXPECT_EQ(read_back(*file), "*main\n puts\n show\n*show\n x\n");
  EXPECT_EQ(testing::read_bytes(file->path()), "*main\n puts\n show\n*show\n x\n");
  struct stat st {};
  ASSERT_EQ(stat(file->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
}

TEST(IntermediateFile, ASourceThatCantBeWrittenWholeIsCutBackAndTheNextGoesOn) {
  testing::ScratchDir dir;
  std::optional<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.has_value());
  std::string big = "*big\n";
  for (int i = 0; i < 40; ++i) big += " call" + std::to_string(i) + "\n";
  EXPECT_EQ(file->append(writing("*main\n puts\n")), AppendResult::kWritten);
  {
    const testing::FileSizeLimit limit(64);
    EXPECT_EQ(file->append(writing(big)), AppendResult::kCutBack);
    EXPECT_EQ(file->append(writing("*f\n g\n")), AppendResult::kWritten) << "small ones fit";
  }
  EXPECT_EQ(file->append(writing("*h\n")), AppendResult::kWritten);
  EXPECT_EQ(read_back(*file), "*main\n puts\n*f\n g\n*h\n");
}

TEST(IntermediateFile, RemovalLeavesAloneWhatWasPutInItsPlace) {
  testing::ScratchDir dir;
  std::optional<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.has_value());
  std::filesystem::remove(file->path());
  dir.write("cvn19921.018", "someone else's\n");
  EXPECT_FALSE(file->remove());
  EXPECT_EQ(testing::read_bytes(dir.file("cvn19921.018")), "someone else's\n");
}

TEST(IntermediateFile, RemovingTheNameDeletesAtOnceAndLeavesAloneWhatTookItsPlace) {
  testing::ScratchDir dir;
  const std::string path = dir.file("cvn19921.018");
  std::optional<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->remove_name());
  EXPECT_FALSE(std::filesystem::exists(path)) << "gone before the file is closed";
  // A file put at the path afterwards is another's: neither a second removal nor the
  // closing touches it.
  dir.write("cvn19921.018", "someone else's\n");
  EXPECT_FALSE(file->remove_name());
  file.reset();
  EXPECT_EQ(testing::read_bytes(path), "someone else's\n");
}

}  // namespace
}  // namespace corvane
