#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Returns the names in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFileTest, ReplacesTheTargetOnlyWhenCommitted) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("out.json", "an older and longer content\n");
  Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path);
  ASSERT_TRUE(file) << file.error().text;
  (*file)->write("{}\n");
  (*file)->flush();
  // The new content is written beside the target, which stays as it was until the commit.
  const std::string temporary = (*file)->temporary_path();
  EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
  EXPECT_EQ(testing::read_bytes(path), "an older and longer content\n");
  EXPECT_EQ(testing::read_bytes(temporary), "{}\n");
  EXPECT_TRUE((*file)->commit());
  EXPECT_EQ(testing::read_bytes(path), "{}\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.json"});
}

TEST(OutputFileTest, LeavesNoTraceWhenNotCommitted) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("out.json", "old\n");
  {
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path);
    ASSERT_TRUE(file);
    (*file)->write(std::string(200000, 'x'));
  }
  EXPECT_EQ(testing::read_bytes(path), "old\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.json"});
  {
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(dir.file("new.json"));
    ASSERT_TRUE(file);
    (*file)->write("{}\n");
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.json"});
}

TEST(OutputFileTest, GivesTheSystemsReasonWhereItCantOpen) {
  const testing::ScratchDir dir;
  const Result<std::unique_ptr<OutputFile>> missing = OutputFile::create(dir.file("no/such/dir"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory");
  const Result<std::unique_ptr<OutputFile>> directory = OutputFile::create(dir.path().string());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().text, "Is a directory");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(OutputFileTest, TellsFilesApartByIdentity) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "");
  const std::string b = dir.write("b.c", "");
  const Result<FileIdentity> ida = identity_of_path(a);
  ASSERT_TRUE(ida);
  EXPECT_EQ(*identity_of_path(dir.file("./a.c")), *ida);
  EXPECT_FALSE(*identity_of_path(b) == *ida);
  EXPECT_FALSE(identity_of_path(dir.file("gone.c")));
}

}  // namespace
}  // namespace corvane
