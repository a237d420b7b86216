#include "cmdline/temp_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/intermediate_file.h"
#include "test_support.h"

namespace corvane {
namespace {

TEST(JoinTempPath, AddsOneSeparatorWhereNeeded) {
  const struct {
    std::optional<std::string_view> tmp;
    std::string_view name;
    std::string path;
  } cases[] = {
      {std::nullopt, "cvn19921.018", "cvn19921.018"},
      {"", "cvn19921.018", "cvn19921.018"},
      {"/tmp", "cvn19921.018", "/tmp/cvn19921.018"},
      {"/tmp/", "cvn19921.018", "/tmp/cvn19921.018"},
      {"/tmp\\", "x", "/tmp\\/x"},  // a backslash is an ordinary byte
      {"rel", "sub/x", "rel/sub/x"},
      {"/tmp", "/abs/x", "/tmp//abs/x"},  // the name is appended unexamined
      {std::nullopt, "/abs/x", "/abs/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_temp_path(c.tmp, c.name), c.path);
}

TEST(TempPathFromEnvironment, CreatesAnEmptyOwnerOnlyFileOrEmptiesAnOldOne) {
  testing::ScratchDir dir;
  testing::ScopedEnv tmp("TMP", dir.path().c_str());
  {
    std::optional<IntermediateFile> file =
        IntermediateFile::create(temp_path_from_environment("new.tmp"));
    ASSERT_TRUE(file.has_value());
    struct stat st {};
    ASSERT_EQ(stat(file->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(st.st_size, 0);
  }
  const std::string old = dir.write("old.tmp", "left over\n");
  std::optional<IntermediateFile> file =
      IntermediateFile::create(temp_path_from_environment("old.tmp"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path(), old);
  EXPECT_EQ(testing::read_bytes(old), "");
}

TEST(TempPathFromEnvironment, RefusesWhatIsNotARegularFile) {
  testing::ScratchDir dir;
  testing::ScopedEnv tmp("TMP", dir.path().c_str());
  const std::string target = dir.write("target", "precious\n");
  std::filesystem::create_symlink(target, dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "sub", "fifo", "missing/x"}) {
    EXPECT_FALSE(IntermediateFile::create(temp_path_from_environment(name)).has_value()) << name;
  }
  EXPECT_EQ(testing::read_bytes(target), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}

}  // namespace
}  // namespace corvane
