#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace corvane {
namespace {

// Returns the changes reported until `path` is among them, or all there were when the
// system reported nothing more within a few seconds.
std::vector<std::string> changes_until(FolderWatch& watch, const std::string& path) {
  std::vector<std::string> all;
  for (int round = 0; round < 50; ++round) {
    Result<std::vector<std::string>> got = watch.wait(100);
    if (!got.ok()) break;
    all.insert(all.end(), got->begin(), got->end());
    if (std::find(all.begin(), all.end(), path) != all.end()) break;
  }
  return all;
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(FolderWatchPosixTest, ReportsFilesWrittenMadeAndRemovedInFoldersOldAndNew) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "old");
  Result<std::unique_ptr<FolderWatch>> watch = FolderWatch::start({dir.path().string()});
  ASSERT_TRUE(watch.ok()) << watch.error().text;
  FolderWatch& w = **watch;
  EXPECT_EQ(w.unwatched(), 0U);

  dir.write("old/a.c", "int a;");
  EXPECT_TRUE(holds(changes_until(w, dir.file("old/a.c")), dir.file("old/a.c")));
  // A folder made after the start is watched too.
  std::filesystem::create_directories(dir.path() / "new");
  dir.write("new/b.c", "int b;");
  const std::vector<std::string> made = changes_until(w, dir.file("new/b.c"));
  EXPECT_TRUE(holds(made, dir.file("new/b.c")));
  std::filesystem::remove(dir.path() / "old" / "a.c");
  EXPECT_TRUE(holds(changes_until(w, dir.file("old/a.c")), dir.file("old/a.c")));
}

TEST(FolderWatchPosixTest, FailsForAFolderThatIsNotThere) {
  const testing::ScratchDir dir;
  const Result<std::unique_ptr<FolderWatch>> watch = FolderWatch::start({dir.file("none")});
  EXPECT_FALSE(watch.ok());
}

}  // namespace
}  // namespace corvane
