#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "test_support.h"

namespace corvane {
namespace {

TEST(FdSinkWin32, WritesEachLineEndAsCrLf) {
  testing::ScratchDir dir;
  const std::string path = dir.file("out.txt");
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  {
    FdSink sink(fd, 4);
    sink.write("main()\n  +---puts(*)\n");
    sink.put('\n');
    sink.write("no end");
    EXPECT_TRUE(sink.flush());
  }
  _close(fd);
  EXPECT_EQ(testing::read_bytes(path), "main()\r\n  +---puts(*)\r\n\r\nno end");
}

TEST(FileReaderWin32, TheNullDeviceIsEmptyAndADirectoryIsNoFile) {
  testing::ScratchDir dir;
  const Result<std::unique_ptr<FileReader>> null_device =
      FileReader::open("NUL", FollowLinks::kYes);
  ASSERT_TRUE(null_device);
  EXPECT_EQ((*null_device)->measured_size().value_or(1), 0U);
  EXPECT_FALSE(FileReader::open(dir.path().string(), FollowLinks::kYes));
  const Result<std::unique_ptr<FileReader>> file =
      FileReader::open(dir.write("a.c", "f();\r\n"), FollowLinks::kYes);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)->measured_size().value_or(0), 6U);
}

}  // namespace
}  // namespace corvane
