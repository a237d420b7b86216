#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Makes an empty file `name` in the current directory, the name taken as bytes in the ANSI
// code page (std::filesystem would take them for another encoding).
void touch(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  const HANDLE h =
      CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE)
      << ::testing::PrintToString(name) << " error " << GetLastError();
  CloseHandle(h);
}

class ExpandArgumentsWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    for (const char* name : {"b.c", "A.C", "\x82\xA0.c", "\xA1.c", ".dot.c", "notes.txt"})
      touch(name);
    touch("hidden.c", FILE_ATTRIBUTE_HIDDEN);
    touch("system.c", FILE_ATTRIBUTE_SYSTEM);
    fs::create_directory(dir_.path() / "sub.c");
  }
  void TearDown() override { fs::current_path(previous_); }

  static std::vector<std::string> expand(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "corvane");
    std::vector<std::string> args = expand_arguments(argv);
    args.erase(args.begin());
    return args;
  }

  testing::ScratchDir dir_;
  fs::path previous_;
};

TEST_F(ExpandArgumentsWin32, MatchesWithoutRegardToCaseAndSkipsHiddenAndSystemEntries) {
  EXPECT_EQ(expand({"*.c"}),
            (std::vector<std::string>{"A.C", "b.c", "sub.c", "\xA1.c", "\x82\xA0.c"}));
  EXPECT_EQ(expand({"?.C"}), (std::vector<std::string>{"A.C", "b.c", "\xA1.c"}));
}

TEST_F(ExpandArgumentsWin32, KeepsADirectoryPartEndedByABackslashSlashOrColon) {
  const std::string dir = dir_.path().string();
  const std::string backslashed = dir + "\\?.c";
  const std::string slashed = dir + "/b.?";
  EXPECT_EQ(
      expand({backslashed.c_str(), slashed.c_str()}),
      (std::vector<std::string>{dir + "\\A.C", dir + "\\b.c", dir + "\\\xA1.c", dir + "/b.c"}));
  // A drive and nothing else: the drive's current directory, which is this one.
  const std::string drive = dir.substr(0, 2) + "b.*";
  EXPECT_EQ(expand({drive.c_str()}), (std::vector<std::string>{dir.substr(0, 2) + "b.c"}));
}

TEST_F(ExpandArgumentsWin32, ATrailByteBackslashIsNoSeparator) {
  // 0x83 0x5C is one character, and "\x83\\*.c" a pattern of the current directory.
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is not Shift_JIS";
  touch("\x83\\x.c");
  EXPECT_EQ(expand({"\x83\\*.c"}), (std::vector<std::string>{"\x83\\x.c"}));
}

TEST(StartupArgumentsWin32, SplitsTheProcessCommandLine) {
  const std::vector<std::string> args = startup_arguments({});
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.front().find('"'), std::string::npos);
  EXPECT_NE(args.front().find("corvane_unit_tests"), std::string::npos) << args.front();
}

}  // namespace
}  // namespace corvane
