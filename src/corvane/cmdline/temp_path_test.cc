#include "corvane/cmdline/temp_path.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>

#include "platform/intermediate_file.h"
#include "test_support.h"

namespace corvane {
namespace {

TEST(JoinTempPath, AddsOneSeparatorWhereNeeded) {
  // On Windows the separator is a backslash, and a TMP that ends in either '\\' or '/' gets
  // none; elsewhere a backslash is an ordinary byte.
  const struct {
    std::optional<std::string_view> tmp;
    std::string_view name;
    std::string path, windows_path;
  } cases[] = {
      {std::nullopt, "cvn19921.018", "cvn19921.018", "cvn19921.018"},
      {"", "cvn19921.018", "cvn19921.018", "cvn19921.018"},
      {"/tmp", "cvn19921.018", "/tmp/cvn19921.018", "/tmp\\cvn19921.018"},
      {"/tmp/", "cvn19921.018", "/tmp/cvn19921.018", "/tmp/cvn19921.018"},
      {"/tmp\\", "x", "/tmp\\/x", "/tmp\\x"},
      {"C:", "x", "C:/x", "C:\\x"},
      {"\x82\\", "x", "\x82\\/x", "\x82\\\\x"},  // a Shift_JIS trail byte 0x5C ends no directory
      {"rel", "sub/x", "rel/sub/x", "rel\\sub/x"},
      {"/tmp", "/abs/x", "/tmp//abs/x", "/tmp\\/abs/x"},  // the name is appended unexamined
      {std::nullopt, "/abs/x", "/abs/x", "/abs/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(join_temp_path(c.tmp, c.name), testing::kWindows ? c.windows_path : c.path);
}

// Owner-only modes, FIFOs and symbolic links are POSIX matters; the Windows build has tests
// of its own for the intermediate file.
#if !defined(_WIN32)
TEST(TempPathFromEnvironment, CreatesAnEmptyOwnerOnlyFileOrEmptiesAnOldOne) {
  testing::ScratchDir dir;
  testing::ScopedEnv tmp("TMP", dir.path().c_str());
  {
    Result<IntermediateFile> file = IntermediateFile::create(temp_path_from_environment("new.tmp"));
    ASSERT_TRUE(file.ok());
    struct stat st {};
    ASSERT_EQ(stat(file->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(st.st_size, 0);
  }
  const std::string old = dir.write("old.tmp", "left over\n");
  Result<IntermediateFile> file = IntermediateFile::create(temp_path_from_environment("old.tmp"));
  ASSERT_TRUE(file.ok());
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
    EXPECT_FALSE(IntermediateFile::create(temp_path_from_environment(name)).ok()) << name;
  }
  EXPECT_EQ(testing::read_bytes(target), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}
#endif

}  // namespace
}  // namespace corvane
