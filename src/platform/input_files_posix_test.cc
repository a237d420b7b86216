#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input_files.h"
#include "test_support.h"

namespace corvane {
namespace {

std::vector<std::string> paths_of(const DirectoryListing& listing) {
  std::vector<std::string> paths;
  for (const ListedFile& file : listing.files) paths.push_back(file.path);
  return paths;
}

TEST(ListSourcesPosixTest, FindsCAndHFilesBelowInByteOrderWithoutFollowingDirectoryLinks) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "src" / "lib");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  dir.write("src/main.c", "main");
  dir.write("src/B.h", "");
  dir.write("src/lib/x.c", "");
  dir.write("src/notes.txt", "");
  dir.write("src/upper.C", "");
  dir.write("src/.c", "");
  dir.write("elsewhere/hidden.c", "");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "src" / "link");
  const std::string root = dir.file("src");
  const DirectoryListing listing = list_sources(root);
  EXPECT_EQ(paths_of(listing),
            (std::vector<std::string>{root + "/B.h", root + "/lib/x.c", root + "/main.c"}));
  EXPECT_TRUE(listing.unreadable.empty());
  // Each file is known by its identity and size as the walk found it.
  const Result<PathFacts> main_facts = examine_path(root + "/main.c");
  ASSERT_TRUE(main_facts);
  EXPECT_EQ(listing.files[2].identity, main_facts->identity);
  EXPECT_EQ(listing.files[2].size, 4U);
  EXPECT_EQ(list_sources(root + "/").files.front().path, root + "/B.h");
}

// A walk with bounds stops before it passes them, and says so; /proc is another file system,
// left out of a walk of / that keeps to one.
TEST(ListSourcesPosixTest, StopsAtItsBoundsAndKeepsToOneFileSystem) {
  const testing::ScratchDir dir;
  for (const char* name : {"a.c", "b.c", "c.c", "d.h"}) dir.write(name, "12345");
  for (const auto& [rules, files] :
       {std::pair{WalkRules{.max_files = 2}, 2U}, std::pair{WalkRules{.max_bytes = 15}, 3U},
        std::pair{WalkRules{.max_files = 4}, 4U}}) {
    const DirectoryListing listing = list_sources(dir.path().string(), rules);
    EXPECT_EQ(listing.files.size(), files);
    EXPECT_EQ(listing.cut, files < 4);
  }
  if (std::filesystem::exists("/proc/self")) {
    const DirectoryListing listing =
        list_sources("/", WalkRules{.one_file_system = true, .max_files = 1});
    EXPECT_GT(listing.other_mounts, 0U);
  }
}

// A directory that can't be opened: the walk holds one descriptor a level, and the limit
// lets it hold two (even root, who reads every directory, is held to the limit).
TEST(ListSourcesPosixTest, GivesTheDirectoriesThatCantBeReadWithTheirReasons) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "src" / "one" / "two");
  dir.write("src/a.c", "");
  dir.write("src/one/b.c", "");
  dir.write("src/one/two/c.c", "");
  const int free_fd = ::dup(0);
  ASSERT_GE(free_fd, 0);
  ::close(free_fd);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = static_cast<rlim_t>(free_fd) + 2;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const DirectoryListing listing = list_sources(dir.file("src"));
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(paths_of(listing),
            (std::vector<std::string>{dir.file("src/a.c"), dir.file("src/one/b.c")}));
  ASSERT_EQ(listing.unreadable.size(), 1U);
  EXPECT_EQ(listing.unreadable[0].path, dir.file("src/one/two"));
  EXPECT_EQ(listing.unreadable[0].reason.text, "Too many open files");
  const DirectoryListing gone = list_sources(dir.file("gone"));
  ASSERT_EQ(gone.unreadable.size(), 1U);
  EXPECT_EQ(gone.unreadable[0].reason.text, "No such file or directory");
}

TEST(ReadWholeFilePosixTest, TakesAtMostTheLimitFromWhatIsNotARegularFile) {
  ReadRules rules;
  rules.max_unsized = 1000;
  const Result<WholeFile> zero = read_whole_file("/dev/zero", rules);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text, unsized_too_large_text());
  const Result<WholeFile> null = read_whole_file("/dev/null", rules);
  ASSERT_TRUE(null);
  EXPECT_EQ(null->contents.size, 0U);
}

}  // namespace
}  // namespace corvane
