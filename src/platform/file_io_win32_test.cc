#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "test_support.h"

namespace corvane {
namespace {

// The C runtime's isatty() takes every character device for a terminal, NUL too.
TEST(IsTerminalWin32Test, NeitherTheNullDeviceNorAClosedDescriptorIsATerminal) {
  const int fd = ::_open("NUL", _O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(is_terminal(fd));
  ::_close(fd);
  EXPECT_FALSE(is_terminal(fd));
}

}  // namespace
}  // namespace corvane
