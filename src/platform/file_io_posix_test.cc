#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "test_support.h"

namespace corvane {
namespace {

TEST(ListSourcesPosixTest, FindsCAndHFilesBelowInByteOrderWithoutFollowingDirectoryLinks) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "src" / "lib");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  dir.write("src/main.c", "");
  dir.write("src/B.h", "");
  dir.write("src/lib/x.c", "");
  dir.write("src/notes.txt", "");
  dir.write("src/upper.C", "");
  dir.write("src/.c", "");
  dir.write("elsewhere/hidden.c", "");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "src" / "link");
  const std::string root = dir.file("src");
  const DirectoryListing listing = list_sources(root);
  EXPECT_EQ(listing.files,
            (std::vector<std::string>{root + "/B.h", root + "/lib/x.c", root + "/main.c"}));
  EXPECT_TRUE(listing.errors.empty());
  EXPECT_TRUE(is_directory(root));
  EXPECT_FALSE(is_directory(root + "/main.c"));
  EXPECT_EQ(list_sources(root + "/").files.front(), root + "/B.h");
}

}  // namespace
}  // namespace corvane
