#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input_files.h"
#include "test_support.h"

namespace corvane {
namespace {

// The file system compares names without regard to case, so ".C" is a C source as DOS code
// bases name them; hidden and system entries are left out as the wildcard expansion leaves
// them; a directory that ends in a separator or a drive's colon gets no '/' more.
TEST(ListSourcesWin32Test, TakesEitherCaseOfSuffixLeavesOutHiddenEntriesAndJoinsWithSlash) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "src" / "lib");
  std::filesystem::create_directories(dir.path() / "src" / "secret");
  dir.write("src/main.c", "");
  dir.write("src/B.h", "");
  dir.write("src/OLD.C", "");
  dir.write("src/lib/x.H", "");
  dir.write("src/notes.txt", "");
  dir.write("src/.c", "");
  dir.write("src/secret/s.c", "");
  ASSERT_TRUE(::SetFileAttributesA(dir.write("src/hidden.c", "").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesA(dir.file("src/secret").c_str(), FILE_ATTRIBUTE_SYSTEM));
  const std::string root = dir.file("src");
  const DirectoryListing listing = list_sources(root);
  std::vector<std::string> paths;
  for (const ListedFile& file : listing.files) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{root + "/B.h", root + "/OLD.C", root + "/lib/x.H",
                                             root + "/main.c"}));
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_EQ(list_sources(root + "\\").files.front().path, root + "\\B.h");
  const Result<PathFacts> facts = examine_path(root);
  ASSERT_TRUE(facts);
  EXPECT_TRUE(facts->directory);
  EXPECT_FALSE(examine_path(root + "/main.c")->directory);
  ::SetFileAttributesA(dir.file("src/secret").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ReadWholeFileWin32Test, TheNullDeviceIsEmptyAndATextHasLfLineEnds) {
  const Result<WholeFile> null_device = read_whole_file("NUL");
  ASSERT_TRUE(null_device);
  EXPECT_TRUE(null_device->contents.bytes().empty());
  const testing::ScratchDir dir;
  const std::string list = dir.write("list", "a.c\r\nb\rc.c\r\n\r\nd.c\r");
  ReadRules text;
  text.as = ReadAs::kText;
  EXPECT_EQ(read_whole_file(list, text)->contents.bytes(), "a.c\nb\rc.c\n\nd.c\r");
  EXPECT_EQ(read_whole_file(list)->contents.bytes(), "a.c\r\nb\rc.c\r\n\r\nd.c\r");
}

}  // namespace
}  // namespace corvane
