#include "corvane_graph/workspace/build_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Words = std::vector<std::string>;
using Defines = std::vector<std::pair<std::string, std::string>>;

TEST(SplitCommand, SplitsAsAShellDoes) {
  struct Case {
    const char* command;
    std::optional<Words> words;
  };
  const Case cases[] = {
      {"cc -c a.c", Words{"cc", "-c", "a.c"}},
      {"  cc\t-c  a.c  ", Words{"cc", "-c", "a.c"}},
      {R"(cc -DNAME="\"x y\"" a.c)", Words{"cc", R"(-DNAME="x y")", "a.c"}},
      {"cc '-DMSG=it works' a.c", Words{"cc", "-DMSG=it works", "a.c"}},
      {R"(cc -DA=\"q\" b\ c.c)", Words{"cc", R"(-DA="q")", "b c.c"}},
      {R"(cc "a\b" 'c\d')", Words{"cc", R"(a\b)", R"(c\d)"}},
      {"cc ''", Words{"cc", ""}},
      {"cc 'open", std::nullopt},
      {"cc \"open", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_command(c.command), c.words) << c.command;
}

TEST(UnitFromArguments, TakesMacrosDirectoriesAndIncludes) {
  const Words args{"gcc",     "-DA",   "-D",       "B=2",    "-DS=\"s t\"",      "-UC",      "-U",
                   "D",       "-Iinc", "-I",       "../top", "-I/abs",           "-isystem", "sys",
                   "-iquote", "q",     "-include", "conf.h", "-include../pre.h", "-DF(x)=x", "-o",
                   "-DNOT.o", "-c",    "src/a.c"};
  const CompileUnit unit = unit_from_arguments(args, "/b/dir", "src/a.c");
  EXPECT_EQ(unit.file, "/b/dir/src/a.c");
  const std::vector<std::pair<std::string, std::optional<std::string>>> macros{
      {"A", "1"}, {"B", "2"}, {"S", "\"s t\""}, {"C", std::nullopt}, {"D", std::nullopt}};
  EXPECT_EQ(unit.macros, macros);
  EXPECT_EQ(unit.include_dirs, (Words{"/b/dir/inc", "/b/top", "/abs", "/b/dir/sys", "/b/dir/q"}));
  EXPECT_EQ(unit.includes, (Words{"/b/dir/conf.h", "/b/pre.h"}));
}

TEST(ParseCompileCommands, ReadsArgumentsOrCommand) {
  const std::string json = R"([
    {"directory": "/p", "arguments": ["cc", "-DX", "-Iinc", "a.c"], "file": "a.c"},
    {"directory": "/p/sub", "command": "cc -DX -DY=\"v w\" -I ../inc -c b.c", "file": "b.c"}
  ])";
  const Result<std::vector<CompileUnit>> units = parse_compile_commands(json);
  ASSERT_TRUE(units);
  ASSERT_EQ(units->size(), 2U);
  EXPECT_EQ((*units)[0].file, "/p/a.c");
  EXPECT_EQ((*units)[1].file, "/p/sub/b.c");
  EXPECT_EQ((*units)[1].include_dirs, Words{"/p/inc"});
  ASSERT_EQ((*units)[1].macros.size(), 2U);
  EXPECT_EQ((*units)[1].macros[1].second, "v w");
}

TEST(ParseCompileCommands, SaysWhatIsMalformed) {
  const std::pair<const char*, const char*> cases[] = {
      {"[{", "invalid JSON at byte 2: Missing a name for object member"},
      {"{}", "not a JSON array of compile commands"},
      {"[1]", "entry 1 is not an object"},
      {R"([{"directory": "/", "command": "cc a.c"}])",
       "entry 1 lacks a \"directory\" or \"file\" string"},
      {R"([{"directory": "/", "file": "a.c"}])",
       "entry 1 has neither \"arguments\" nor \"command\""},
      {R"([{"directory": "/", "file": "a.c", "command": "cc 'a.c"}])",
       "entry 1: \"command\" leaves a quote open"},
      {R"([{"directory": "/", "file": "a.c", "arguments": ["cc", 2]}])",
       "entry 1: \"arguments\" holds a non-string"},
  };
  for (const auto& [json, error] : cases) {
    const Result<std::vector<CompileUnit>> units = parse_compile_commands(json);
    ASSERT_FALSE(units) << json;
    EXPECT_EQ(units.error().text, error);
  }
}

TEST(AgreedFlags, KeepsWhatEveryUnitAgreesOn) {
  CompileUnit a;
  a.file = "/p/b.c";
  a.macros = {{"X", "1"}, {"Y", "1"}, {"Z", "1"}, {"Z", std::nullopt}, {"W", std::nullopt}};
  a.include_dirs = {"/p/inc", "/p/a"};
  a.includes = {"/p/conf.h", "/p/a.h"};
  CompileUnit b;
  b.file = "/p/a.c";
  b.macros = {{"X", "1"}, {"Y", "2"}, {"Z", std::nullopt}, {"W", std::nullopt}};
  b.include_dirs = {"/p/b", "/p/inc"};
  b.includes = {"/p/conf.h"};
  const BuildFlags flags = agreed_flags(std::vector<CompileUnit>{a, b, a});
  EXPECT_EQ(flags.defines, (Defines{{"X", "1"}}));
  EXPECT_EQ(flags.undefines, (Words{"W", "Z"}));
  EXPECT_EQ(flags.include_dirs, (Words{"/p/inc", "/p/a", "/p/b"}));
  EXPECT_EQ(flags.includes, Words{"/p/conf.h"});
  EXPECT_EQ(flags.compiled, (Words{"/p/a.c", "/p/b.c"}));
  // What each unit has of its own, once for a file compiled twice.
  ASSERT_EQ(flags.units.size(), 2U);
  EXPECT_EQ(flags.units[0].path, "/p/b.c");
  EXPECT_EQ(flags.units[0].macros,
            (std::vector<std::pair<std::string, std::optional<std::string>>>{{"Y", "1"}}));
  EXPECT_EQ(flags.units[0].includes, Words{"/p/a.h"});
  EXPECT_EQ(flags.units[1].path, "/p/a.c");
  EXPECT_TRUE(flags.units[1].includes.empty());
}

TEST(Kconfig, ReadsDotConfig) {
  const KconfigValues values = parse_dot_config(
      "#\n# Automatically generated file; DO NOT EDIT.\n#\nCONFIG_PRINTK=y\nCONFIG_EXT4_FS=m\n"
      "CONFIG_LOG_BUF_SHIFT=17\nCONFIG_PHYS=0x1000000\nCONFIG_LOCALVERSION=\"-test\"\n"
      "# CONFIG_SMP is not set\nCONFIG_OFF=n\r\nnot a line\n");
  EXPECT_EQ(values.defines, (Defines{{"CONFIG_PRINTK", "1"},
                                     {"CONFIG_EXT4_FS_MODULE", "1"},
                                     {"CONFIG_LOG_BUF_SHIFT", "17"},
                                     {"CONFIG_PHYS", "0x1000000"},
                                     {"CONFIG_LOCALVERSION", "\"-test\""}}));
  EXPECT_EQ(values.undefines, (Words{"CONFIG_EXT4_FS", "CONFIG_SMP", "CONFIG_SMP_MODULE",
                                     "CONFIG_OFF", "CONFIG_OFF_MODULE"}));
}

TEST(Kconfig, ReadsAutoconfHeader) {
  const KconfigValues values = parse_autoconf(
      "/* Automatically generated */\n#define CONFIG_PRINTK 1\n#define CONFIG_EXT4_FS_MODULE 1\n"
      "#define CONFIG_LOCALVERSION \"-test\"\n#  define  CONFIG_X\n#undef CONFIG_Y\n");
  EXPECT_EQ(values.defines, (Defines{{"CONFIG_PRINTK", "1"},
                                     {"CONFIG_EXT4_FS_MODULE", "1"},
                                     {"CONFIG_LOCALVERSION", "\"-test\""},
                                     {"CONFIG_X", ""}}));
  EXPECT_TRUE(values.undefines.empty());
}

TEST(ForcedInclude, NamesTheFileFromTheIncludingOnesDirectory) {
  EXPECT_EQ(forced_include("kernel/sched/core.c", "include/linux/kconfig.h").path,
            "../../include/linux/kconfig.h");
  EXPECT_EQ(forced_include("main.c", "conf.h").path, "conf.h");
  EXPECT_EQ(forced_include("a/b.c", "/abs/conf.h").path, "/abs/conf.h");
  EXPECT_EQ(forced_include("../x/b.c", "conf.h").path, "conf.h");
}

TEST(RelativeTo, KeepsPathsOutsideTheBaseAsTheyStand) {
  EXPECT_EQ(relative_to("/w/tree", "/w/tree/src/a.c"), "src/a.c");
  EXPECT_EQ(relative_to("/w/tree/", "/w/tree/./inc/../inc"), "inc");
  EXPECT_EQ(relative_to("/w/tree", "/w/tree"), ".");
  EXPECT_EQ(relative_to("/w/tree", "/w/treetop/a.c"), "/w/treetop/a.c");
  EXPECT_EQ(relative_to("/w/tree", "src/a.c"), "src/a.c");
}

}  // namespace
}  // namespace corvane
