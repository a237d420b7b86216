#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace corvane {
namespace {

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
