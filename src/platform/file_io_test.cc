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

TEST(OutputFileTest, WritesTheBytesAsTheyStandAndReportsWhereItCantOpen) {
  const testing::ScratchDir dir;
  std::string error;
  const std::string path = dir.write("out.json", "an older and longer content\n");
  std::unique_ptr<OutputFile> file = OutputFile::create(path, error);
  ASSERT_TRUE(file);
  file->write("{}\n");
  EXPECT_EQ(file->close(), "");
  EXPECT_EQ(testing::read_bytes(path), "{}\n");
  EXPECT_FALSE(OutputFile::create(dir.file("no/such/dir"), error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(OutputFile::create(dir.path().string(), error));
  EXPECT_EQ(error, "Is a directory");
}

}  // namespace
}  // namespace corvane
