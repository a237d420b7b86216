#include "cmdline/temp_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

TEST(MakeTempPath, CreatesAnEmptyOwnerOnlyFileOrEmptiesAnOldOne) {
  testing::ScratchDir dir;
  testing::ScopedEnv tmp("TMP", dir.path().c_str());
  StringSink err;
  {
    std::optional<TempFile> file = make_temp_path("new.tmp", err);
    ASSERT_TRUE(file.has_value());
    struct stat st {};
    ASSERT_EQ(stat(file->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(st.st_size, 0);
  }
  const std::string old = dir.write("old.tmp", "left over\n");
  std::optional<TempFile> file = make_temp_path("old.tmp", err);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(testing::read_bytes(old), "");
  EXPECT_EQ(err.str(), "");
}

TEST(MakeTempPath, RefusesWhatIsNotARegularFile) {
  testing::ScratchDir dir;
  testing::ScopedEnv tmp("TMP", dir.path().c_str());
  const std::string target = dir.write("target", "precious\n");
  std::filesystem::create_symlink(target, dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "sub", "fifo", "missing/x"}) {
    StringSink err;
    EXPECT_FALSE(make_temp_path(name, err).has_value()) << name;
    EXPECT_EQ(err.str(), "can't make tempfile\n") << name;
  }
  EXPECT_EQ(testing::read_bytes(target), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}

}  // namespace
}  // namespace corvane
