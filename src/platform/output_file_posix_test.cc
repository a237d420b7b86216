#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/output_file.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Writes `text` as the new content of `path` and commits it; returns the failure's text.
std::string replace(const std::string& path, std::string_view text) {
  Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path);
  if (!file) return file.error().text;
  (*file)->write(text);
  const Result<void> done = (*file)->commit();
  return done ? std::string() : done.error().text;
}

TEST(OutputFilePosixTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  const testing::ScratchDir dir;
  const std::string kept = dir.write("kept.json", "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
  EXPECT_EQ(replace(kept, "new"), "");
  EXPECT_EQ(mode_of(kept), 0604U);
  // A new file gets what any new file gets under the umask.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string fresh = dir.file("fresh.json");
  EXPECT_EQ(replace(fresh, "new"), "");
  EXPECT_EQ(mode_of(fresh), 0666U & ~mask);
}

TEST(OutputFilePosixTest, ReplacesWhatALinkNamesAndWritesDevicesInPlace) {
  const testing::ScratchDir dir;
  const std::string real = dir.write("real.json", "old");
  const std::string link = dir.file("link.json");
  fs::create_symlink("real.json", link);
  EXPECT_EQ(replace(link, "new"), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::read_bytes(real), "new");
  EXPECT_EQ(replace("/dev/null", "new"), "");
  EXPECT_EQ(replace("/dev/full", "new"), "No space left on device");
}

TEST(OutputFilePosixTest, RefusesAFileThatMayNotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  const testing::ScratchDir dir;
  const std::string locked = dir.write("locked.json", "old");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_EQ(replace(locked, "new"), "Permission denied");
  EXPECT_EQ(testing::read_bytes(locked), "old");
}

TEST(OutputFilePosixTest, ATerminatingSignalLeavesNoTemporaryFile) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const testing::ScratchDir dir;
    const std::string path = dir.write("out.json", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path);
      if (!file) ::_exit(3);
      (*file)->write(std::string(100000, 'x'));
      (*file)->flush();
      ::kill(::getpid(), signal_number);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(testing::read_bytes(path), "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1U) << signal_number;
  }
}

}  // namespace
}  // namespace corvane
