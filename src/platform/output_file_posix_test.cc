#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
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

TEST(OutputFilePosixTest, KeepsTheOwnerOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives files to other users";
  const testing::ScratchDir dir;
  const std::string theirs = dir.write("theirs.json", "old");
  ASSERT_EQ(::chown(theirs.c_str(), 4321, 4322), 0);
  EXPECT_EQ(replace(theirs, "new"), "");
  struct stat info {};
  ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321U);
  EXPECT_EQ(info.st_gid, 4322U);
  EXPECT_EQ(testing::read_bytes(theirs), "new");
}

// Runs `check` as a user without privileges: the superuser may write any file. Returns
// the failure `check` returned, or "".
std::string unprivileged(const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string failure =
        ::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : "no other user";
    (void)!::write(pipe_ends[1], failure.data(), failure.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string failure;
  char buffer[256];
  ssize_t n = 0;
  while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    failure.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  return failure;
}

TEST(OutputFilePosixTest, RefusesAFileThatMayNotBeWrittenAndWritesInPlaceWhereItMust) {
  const testing::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // In a directory open to all, a file that may not be written: refused, though it could
  // be renamed over.
  fs::create_directory(dir.path() / "open");
  ASSERT_EQ(::chmod(dir.file("open").c_str(), 0777), 0);
  const std::string locked = dir.write("open/locked.json", "old");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  // In a directory where no file can be made, a file that may be written: in place.
  fs::create_directory(dir.path() / "shut");
  const std::string shared = dir.write("shut/shared.json", "an older, longer content");
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
  EXPECT_EQ(unprivileged([&] {
              std::string failure;
              if (const std::string why = replace(locked, "new"); why != "Permission denied") {
                failure += "locked: '" + why + "'; ";
              }
              if (const std::string why = replace(shared, "new"); !why.empty()) {
                failure += "shared: '" + why + "'";
              }
              return failure;
            }),
            "");
  EXPECT_EQ(testing::read_bytes(locked), "old");
  EXPECT_EQ(testing::read_bytes(shared), "new");
  EXPECT_EQ(mode_of(shared), 0666U);
}

TEST(StandardOutputPosixTest, KeepsTheReasonOfAFailedWrite) {
  // In a child, whose standard output is /dev/full; its exit status is the error number.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) != 1) ::_exit(100);
    StandardOutput out(16);
    out.write("more than sixteen bytes, so that some are written at once\n");
    const Result<void> done = out.commit();
    ::_exit(done ? 0 : done.error().number);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ENOSPC);
}

// Returns how many entries the directory at `path` holds.
std::size_t entries_in(const fs::path& path) {
  std::size_t entries = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(path)) ++entries;
  return entries;
}

// Runs `end` in a child that is writing the new content of a file, and returns the child's
// wait status; `path` keeps its old content when the child is gone.
int status_of_a_writer_ended_by(const std::string& path, const std::function<void()>& end) {
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit no_core {};
    ::setrlimit(RLIMIT_CORE, &no_core);
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path);
    if (!file) ::_exit(3);
    (*file)->write(std::string(100000, 'x'));
    (*file)->flush();
    end();
    ::_exit(4);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

TEST(OutputFilePosixTest, ASignalThatEndsTheProgramLeavesNoTemporaryFile) {
  for (const int signal_number :
       {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGXFSZ, SIGABRT, SIGRTMIN}) {
    const testing::ScratchDir dir;
    const std::string path = dir.write("out.json", "old");
    const int status =
        status_of_a_writer_ended_by(path, [&] { ::kill(::getpid(), signal_number); });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << ": " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(testing::read_bytes(path), "old");
    EXPECT_EQ(entries_in(dir.path()), 1U) << signal_number;
  }
}

TEST(OutputFilePosixTest, AFaultLeavesNoTemporaryFileAndEndsTheProgramAsBefore) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("out.json", "old");
  const int status = status_of_a_writer_ended_by(path, [] {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "no fault";
  // A sanitizer keeps the handling of a fault to itself: it reports it and ends the program.
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGSEGV) {
    GTEST_SKIP() << "a sanitizer took the fault (status " << status << ")";
  }
  EXPECT_EQ(testing::read_bytes(path), "old");
  EXPECT_EQ(entries_in(dir.path()), 1U);
}

}  // namespace
}  // namespace corvane
