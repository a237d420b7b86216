#include "corvane_graph/cli/workspace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(WorkspaceFileTest, TakesAnOptionALineWithItsValueAfterBlanks) {
  EXPECT_EQ(workspace_file_arguments("# how this tree is read\r\n-D FAST\n\n  -Iinclude  \n"
                                     "--definer   SYSCALL_DEFINE3=sys_\n--scan=classic"),
            (std::vector<std::string>{"-D", "FAST", "-Iinclude", "--definer",
                                      "SYSCALL_DEFINE3=sys_", "--scan=classic"}));
}

TEST(WorkspaceFileTest, TakesOptionsOfReadingAndBindingOnly) {
  struct Case {
    std::vector<std::string> args;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{
           {{"-D", "X", "-DY=2", "--undefine=Z", "-U", "W", "-I", "inc", "--include-dir=i"}, true},
           {{"-c", "--no-expand", "--scan", "c", "--prefer=src/*", "--exclude", "tests/*"}, true},
           {{"--definer=M"}, true},
           {{"-include", "conf.h", "-includex.h", "--include=y.h", "-p", "build"}, true},
           {{"--compile-commands=cc.json", "--kconfig", ".config", "--no-build-config"}, true},
           {{"-o", "out.json"}, false},
           {{"--output=x"}, false},
           {{"--format=json"}, false},
           {{"--index=~/.bashrc"}, false},
           {{"src"}, false},
           {{"-cD"}, false},  // two short options at once hide what they are
           {{"--"}, false},
       }) {
    EXPECT_EQ(!refuse_non_reading_options(c.args).has_value(), c.taken) << c.args.front();
  }
  std::string error;
  const std::optional<WorkspaceSettings> settings =
      settings_from_arguments(std::vector<std::string>{"-D", "X", "--scan=classic"}, error);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->read.scan, ScanMode::kClassic);
  EXPECT_EQ(settings->read.defines.front().first, "X");
  EXPECT_FALSE(settings_from_arguments(std::vector<std::string>{"-D", "1x"}, error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace corvane
