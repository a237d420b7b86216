#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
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
  EXPECT_EQ(listing.files, (std::vector<std::string>{root + "/B.h", root + "/OLD.C",
                                                     root + "/lib/x.H", root + "/main.c"}));
  EXPECT_TRUE(listing.errors.empty());
  EXPECT_EQ(list_sources(root + "\\").files.front(), root + "\\B.h");
  EXPECT_TRUE(is_directory(root));
  EXPECT_FALSE(is_directory(root + "/main.c"));
  ::SetFileAttributesA(dir.file("src/secret").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ReadWholeFileWin32Test, TheNullDeviceIsEmptyAndATextHasLfLineEnds) {
  const FileContents null_device = read_whole_file("NUL");
  EXPECT_TRUE(null_device.ok());
  EXPECT_TRUE(null_device.bytes().empty());
  const testing::ScratchDir dir;
  const std::string list = dir.write("list", "a.c\r\nb\rc.c\r\n\r\nd.c\r");
  EXPECT_EQ(read_whole_file(list, ReadAs::kText).bytes(), "a.c\nb\rc.c\n\nd.c\r");
  EXPECT_EQ(read_whole_file(list).bytes(), "a.c\r\nb\rc.c\r\n\r\nd.c\r");
}

// The C runtime's isatty() takes every character device for a terminal, NUL too.
TEST(IsTerminalWin32Test, NeitherTheNullDeviceNorAClosedDescriptorIsATerminal) {
  const int fd = ::_open("NUL", _O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(is_terminal(fd));
  ::_close(fd);
  EXPECT_FALSE(is_terminal(fd));
}

}  // namespace
}  // namespace corvane
