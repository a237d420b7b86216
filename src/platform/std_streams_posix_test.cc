#include "platform/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace corvane {
namespace {

// Runs ensure_standard_streams in a child whose descriptor `closed` is closed; the child exits
// 0 when it was told that this one alone was closed, the descriptor is open on /dev/null
// afterwards and a new file takes a higher number.
int child_status_with_closed(int closed) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(closed);
    ClosedStreams found;
    if (!ensure_standard_streams(found)) ::_exit(2);
    if (found.input != (closed == 0) || found.output != (closed == 1) ||
        found.error != (closed == 2)) {
      ::_exit(6);
    }
    struct stat st {};
    struct stat null_st {};
    if (::fstat(closed, &st) != 0 || ::stat("/dev/null", &null_st) != 0) ::_exit(3);
    if (st.st_rdev != null_st.st_rdev || !S_ISCHR(st.st_mode)) ::_exit(4);
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next > 2 ? 0 : 5);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EnsureStandardStreams, OpensNullDeviceOnAClosedStream) {
  for (const int fd : std::array{0, 1, 2})
    EXPECT_EQ(child_status_with_closed(fd), 0) << "descriptor " << fd;
}

TEST(EnsureStandardStreams, LeavesOpenStreamsAlone) {
  struct stat before {};
  ASSERT_EQ(::fstat(1, &before), 0);
  ClosedStreams found{true, true, true};
  ASSERT_TRUE(ensure_standard_streams(found));
  EXPECT_FALSE(found.input || found.output || found.error);
  struct stat after {};
  ASSERT_EQ(::fstat(1, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
}  // namespace corvane
