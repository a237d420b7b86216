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
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    Result<IntermediateFile> file = IntermediateFile::create(path);
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(lock_is_free(path));
    const IntermediateFile moved = std::move(file).value();
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(std::filesystem::exists(path)) << "releasing leaves the file";
  EXPECT_TRUE(lock_is_free(path));

  Result<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file->remove());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(IntermediateFile, ASecondRunWaitsAndThenOpensTheNewFile) {
  testing::ScratchDir dir;
  const std::string path = dir.file("shared.tmp");
  Result<IntermediateFile> first = IntermediateFile::create(path);
  ASSERT_TRUE(first.ok());
  dir.write("shared.tmp", "first run's lines\n");

  auto second = std::async(std::launch::async, [&] { return IntermediateFile::create(path); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(testing::read_bytes(path), "first run's lines\n") << "the waiting run empties nothing";

  EXPECT_TRUE(first->remove());
  Result<IntermediateFile> file = second.get();
  ASSERT_TRUE(file.ok());
  // The second run holds the lock on the file that is at the path now.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(lock_is_free(path));
}

TEST(IntermediateFile, EmptiesAFileThatADeadRunLeftBehind) {
  testing::ScratchDir dir;
  const std::string path = dir.write("left.tmp", "stale\n");
  Result<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(testing::read_bytes(path), "");
}

// Returns the bytes of `file` read back through it.
std::string read_back(IntermediateFile& file) {
  std::unique_ptr<ByteReader> in = file.read_back().value();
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
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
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
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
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

// Appends `sources` to `file` one at a time; returns what became of each.
std::vector<AppendResult> append_one_by_one(IntermediateFile& file,
                                            const std::vector<std::string>& sources) {
  std::vector<AppendResult> results;
  for (const std::string& lines : sources) results.push_back(file.append(writing(lines)));
  return results;
}

// Appends `sources` to `file` with append_each, going on after each source that fails as
// the writer does; returns what became of each.
std::vector<AppendResult> append_together(IntermediateFile& file,
                                          const std::vector<std::string>& sources) {
  const std::vector<std::string_view> views(sources.begin(), sources.end());
  std::vector<AppendResult> results;
  std::size_t next = 0;
  while (next < views.size()) {
    const AppendRun run = file.append_each(std::span(views).subspan(next));
    results.insert(results.end(), run.written, AppendResult::kWritten);
    next += run.written;
    if (next < views.size()) {
      results.push_back(run.next);
      ++next;
    }
  }
  return results;
}

TEST(IntermediateFile, AppendingSourcesTogetherEndsAsAppendingThemOneByOne) {
  // Many small sources (more than one system call takes), a large one, empty ones, and size
  // limits that fall inside a source, at its end and in the first one.
  std::vector<std::string> sources;
  for (int i = 0; i < 2500; ++i) {
    sources.push_back(i % 7 == 3 ? std::string() : "*f" + std::to_string(i) + "\n g\n");
  }
  std::string large;
  for (int i = 0; i < 20000; ++i) large += " call" + std::to_string(i) + "\n";
  sources.insert(sources.begin() + 1200, large);
  for (const rlim_t limit : {5UL, 6UL, 4096UL, 20000UL, 200000UL, 10000000UL}) {
    SCOPED_TRACE(limit);
    testing::ScratchDir dir;
    Result<IntermediateFile> alone = IntermediateFile::create(dir.file("alone"));
    Result<IntermediateFile> together = IntermediateFile::create(dir.file("together"));
    ASSERT_TRUE(alone && together);
    ASSERT_EQ(alone->append(writing("*main\n")), AppendResult::kWritten);
    ASSERT_EQ(together->append(writing("*main\n")), AppendResult::kWritten);
    std::vector<AppendResult> expected;
    std::vector<AppendResult> got;
    {
      const testing::FileSizeLimit size_limit(limit);
      expected = append_one_by_one(*alone, sources);
      got = append_together(*together, sources);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(read_back(*together), read_back(*alone));
    // Both go on alike after the limit is lifted.
    EXPECT_EQ(together->append(writing("*end\n")), AppendResult::kWritten);
    EXPECT_EQ(alone->append(writing("*end\n")), AppendResult::kWritten);
    EXPECT_EQ(read_back(*together), read_back(*alone));
  }
}

TEST(IntermediateFile, RemovalLeavesAloneWhatWasPutInItsPlace) {
  testing::ScratchDir dir;
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
  std::filesystem::remove(file->path());
  dir.write("cvn19921.018", "someone else's\n");
  EXPECT_FALSE(file->remove());
  EXPECT_EQ(testing::read_bytes(dir.file("cvn19921.018")), "someone else's\n");
}

TEST(IntermediateFile, RemovingTheNameDeletesAtOnceAndLeavesAloneWhatTookItsPlace) {
  testing::ScratchDir dir;
  const std::string path = dir.file("cvn19921.018");
  {
    Result<IntermediateFile> file = IntermediateFile::create(path);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file->remove_name());
    EXPECT_FALSE(std::filesystem::exists(path)) << "gone before the file is closed";
    // A file put at the path afterwards is another's: neither a second removal nor the
    // closing touches it.
    dir.write("cvn19921.018", "someone else's\n");
    EXPECT_FALSE(file->remove_name());
  }
  EXPECT_EQ(testing::read_bytes(path), "someone else's\n");
}

}  // namespace
}  // namespace corvane
