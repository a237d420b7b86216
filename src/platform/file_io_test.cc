#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace corvane {
namespace {

TEST(ReadWholeFileTest, ReadsAnySizeOrGivesTheSystemsReason) {
  const testing::ScratchDir dir;
  const std::string big(300000, 'x');
  EXPECT_EQ(read_whole_file(dir.write("big.c", big)).bytes(), big);
  EXPECT_EQ(read_whole_file(dir.write("crlf.c", "f();\r\n\x1a")).bytes(), "f();\r\n\x1a");
  EXPECT_EQ(read_whole_file(dir.file("gone.c")).error, "No such file or directory");
  EXPECT_EQ(read_whole_file(dir.file("no/such/dir.c")).error, "No such file or directory");
  EXPECT_EQ(read_whole_file(dir.path().string()).error, "Is a directory");
  const FileContents empty = read_whole_file(dir.write("empty.c", ""));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.bytes().empty());
}

}  // namespace
}  // namespace corvane
