#include "platform/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class ExpandArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.c", "a.c", "\x82\xA0.c", "\xA1.c", ".hidden.c", "notes.txt"}) {
      dir_.write(name, "");
    }
    fs::create_directory(dir_.path() / "sub.c");
    fs::create_symlink(dir_.path() / "a.c", dir_.path() / "link.c");
    fs::create_symlink(dir_.path() / "gone", dir_.path() / "dangling.c");
    mkfifo(dir_.file("pipe.c").c_str(), 0600);
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  static std::vector<std::string> expand(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "corvane");
    std::vector<std::string> args = expand_arguments(argv);
    EXPECT_EQ(args.at(0), "corvane");
    args.erase(args.begin());
    return args;
  }

  testing::ScratchDir dir_;
  fs::path previous_;
};

TEST_F(ExpandArguments, ReplacesAPatternWithItsSortedMatches) {
  EXPECT_EQ(expand({"-f", "main", "*.c", "x"}),
            (std::vector<std::string>{"-f", "main", "a.c", "b.c", "link.c", "sub.c", "\xA1.c",
                                      "\x82\xA0.c", "x"}));
}

TEST_F(ExpandArguments, KeepsTheDirectoryPart) {
  const std::string prefix = dir_.path().string() + "/";
  const std::string pattern = prefix + "?.c";
  EXPECT_EQ(expand({pattern.c_str()}),
            (std::vector<std::string>{prefix + "a.c", prefix + "b.c", prefix + "\xA1.c"}));
}

TEST_F(ExpandArguments, StarMatchesNamesThatHoldAStar) {
  dir_.write("a*b.h", "");
  dir_.write("ab.h", "");
  EXPECT_EQ(expand({"a*.h"}), (std::vector<std::string>{"a*b.h", "ab.h"}));
}

TEST_F(ExpandArguments, LeavesUnmatchedQuotedAndPlainArgumentsAlone) {
  EXPECT_EQ(expand({"*.none", "\"*.c\"", "say\"s\"", "plain.c", "", "nodir/*.c"}),
            (std::vector<std::string>{"*.none", "*.c", "says", "plain.c", "", "nodir/*.c"}));
}

}  // namespace
}  // namespace corvane
