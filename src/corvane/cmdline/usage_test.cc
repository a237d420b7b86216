/*
 * Checks the program name cut from a path, then the whole usage text that carries it.
 */
#include "corvane/cmdline/usage.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace corvane {
namespace {

// The directory part goes first, so dots in "./build/" or "dir.d/" don't end the name:
// "./build/tree.v2.exe" leaves "tree.v2.exe", then "tree". A path ending in a separator gives an
// empty name.
TEST(UsageName, IsThePathAfterItsLastSlashUpToItsFirstDot) {
  // On Windows a backslash and a drive's colon end the directory part too.
  const struct {
    std::string_view path, name, windows_name;
  } cases[] = {
      {"corvane", "corvane", "corvane"},
      {"/usr/bin/corvane", "corvane", "corvane"},
      {"./build/tree.v2.exe", "tree", "tree"},
      {"dir.d/prog", "prog", "prog"},
      {"C:\\BIN\\TREE.EXE", "C:\\BIN\\TREE", "TREE"},
      {"A:CVN.EXE", "A:CVN", "CVN"},
      {"\x82\\cvn", "\x82\\cvn", "\x82\\cvn"},  // a Shift_JIS trail byte 0x5C
      {"/bin/", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(usage_name(c.path), testing::kWindows ? c.windows_name : c.name) << c.path;
  // A name of 1000 bytes must come back whole, with no length limit.
  const std::string long_name(1000, 'x');
  EXPECT_EQ(usage_name("/opt/" + long_name), long_name);
}

// Compared byte for byte, including the space that ends the fourth line, the one place where the
// program name appears.
TEST(PrintUsage, PrintsTheThirteenLines) {
  StringSink err;
  print_usage("/usr/local/bin/corvane", err);
  EXPECT_EQ(err.str(),
            "\n"
            " *** usage ***\n"
            "\n"
            " corvane [-f function name] [-h] [-j] [-n nest] \n"
            "     [-t temporary file name] filename\n"
            "\n"
            " [-f function name]      : make this function structure\n"
            " [-h]                    : this message\n"
            " [-j]                    : use JIS-CHAR for tree\n"
            " [-n nest]               : max nest\n"
            " [-t temporary file name]: if you use normal condition,\n"
            "                           this option is not need.\n"
            "\n");
}

}  // namespace
}  // namespace corvane
