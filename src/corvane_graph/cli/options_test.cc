#include "corvane_graph/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

ParsedCommand parse(std::vector<std::string> args) {
  return parse_graph_command(args);
}

TEST(GraphOptionsTest, ReadsLongShortAndClusteredOptionsAmongOperands) {
  const ParsedCommand p =
      parse({"a.c", "-cj", "--format=json", "-o", "out", "src", "-fmain", "--dep", "3",
             "--clusters", "--progress", "--encoding", "shift_jis", "--files-from=list",
             "--files0-from", "-", "--", "-x.c"});
  ASSERT_EQ(p.action, CommandAction::kRun) << p.error;
  const GraphOptions& o = p.options;
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.c", "src", "-x.c"}));
  EXPECT_TRUE(o.c_switch && o.j_switch && o.clusters && o.progress);
  EXPECT_EQ(o.format, GraphFormat::kJson);
  EXPECT_EQ(o.output, "out");
  EXPECT_EQ(o.function, "main");
  EXPECT_EQ(o.depth, 3U);
  EXPECT_EQ(o.encoding, "shift_jis");
  EXPECT_EQ(o.files_from,
            (std::vector<FileList>{{.path = "list"}, {.path = "-", .nul_separated = true}}));
  EXPECT_EQ(parse({"--callers", "f", "-"}).options.callers, "f");
  EXPECT_EQ(parse({"-"}).options.inputs, (std::vector<std::string>{"-"}));
}

TEST(GraphOptionsTest, SaysHowManyNamesAreDefinedTwiceUnlessToldOtherwise) {
  EXPECT_EQ(parse({"a.c"}).options.duplicates, DuplicateWarning::kSummary);
  EXPECT_EQ(parse({"--warn=duplicates", "a.c"}).options.duplicates, DuplicateWarning::kList);
  EXPECT_EQ(parse({"--warn=none", "a.c"}).options.duplicates, DuplicateWarning::kNone);
  EXPECT_EQ(parse({"--warn=none", "--warn", "summary", "a.c"}).options.duplicates,
            DuplicateWarning::kSummary);
}

TEST(GraphOptionsTest, GathersTheNamesToIgnore) {
  const GraphOptions o = parse({"--ignore=printk", "--ignore-from", "list", "--ignore", "spin_*",
                                "--defined-only", "--locations", "a.c"})
                             .options;
  EXPECT_EQ(o.ignore, (std::vector<std::string>{"printk", "spin_*"}));
  EXPECT_EQ(o.ignore_from, (std::vector<std::string>{"list"}));
  EXPECT_TRUE(o.defined_only && o.locations);
  EXPECT_FALSE(parse({"a.c"}).options.defined_only);
}

TEST(GraphOptionsTest, EachPageOptionSetsOnlyItsOwnField) {
  const GraphOptions o = parse({"--link=https://host/{path}#L{line}", "a.c"}).options;
  EXPECT_EQ(o.link, "https://host/{path}#L{line}");
  EXPECT_FALSE(o.locations);
  EXPECT_FALSE(o.embed_sources);
}

TEST(GraphOptionsTest, ReadsTheOverviewAndTheChildLimit) {
  const ParsedCommand p = parse({"--group=dir:3", "--max-children", "12", "a.c"});
  ASSERT_EQ(p.action, CommandAction::kRun) << p.error;
  EXPECT_EQ(p.options.group->directories, 3U);
  EXPECT_EQ(p.options.max_children, 12U);
  EXPECT_EQ(parse({"a.c"}).options.max_children, kNoDepth);
}

TEST(GraphOptionsTest, ReadsHowTheSourcesAreReadAndBound) {
  const ParsedCommand p = parse(
      {"-DNDEBUG", "-D", "LEVEL=2", "--define=EMPTY=", "-UDEBUG", "-Iinclude", "--no-expand",
       "--include-dir", "arch/x86/include", "--exclude=arch/*", "--prefer", "arch/x86/*",
       "--scan=classic", "--definer=SYSCALL_DEFINE3=sys_", "--definer", "DEFINE_HOOK", "a.c"});
  ASSERT_EQ(p.action, CommandAction::kRun) << p.error;
  const GraphOptions& o = p.options;
  EXPECT_EQ(o.defines, (std::vector<std::pair<std::string, std::string>>{
                           {"NDEBUG", "1"}, {"LEVEL", "2"}, {"EMPTY", ""}}));
  EXPECT_EQ(o.undefines, (std::vector<std::string>{"DEBUG"}));
  EXPECT_EQ(o.definers, (std::vector<std::pair<std::string, std::string>>{
                            {"SYSCALL_DEFINE3", "sys_"}, {"DEFINE_HOOK", ""}}));
  EXPECT_EQ(o.include_dirs, (std::vector<std::string>{"include", "arch/x86/include"}));
  EXPECT_EQ(o.exclude, (std::vector<std::string>{"arch/*"}));
  EXPECT_EQ(o.prefer, (std::vector<std::string>{"arch/x86/*"}));
  EXPECT_FALSE(o.expand);
  EXPECT_EQ(o.scan, ScanMode::kClassic);
  const GraphOptions plain = parse({"a.c"}).options;
  EXPECT_EQ(plain.scan, ScanMode::kC);
  EXPECT_TRUE(plain.expand);
  EXPECT_TRUE(plain.definers.empty());
  // A macro name is an identifier; the scan is one of two.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"-D1X", "a.c"},
                                              {"-D=1", "a.c"},
                                              {"-Ua-b", "a.c"},
                                              {"--scan=cpp", "a.c"}}) {
    EXPECT_EQ(parse(bad).action, CommandAction::kReject) << bad[0];
  }
}

TEST(GraphOptionsTest, ReadsTheBuildsConfigurationOptions) {
  const ParsedCommand p = parse({"-include", "conf.h", "-includepre.h", "--include=last.h", "-p",
                                 "build", "--kconfig=.config", "--no-build-config", "a.c"});
  ASSERT_EQ(p.action, CommandAction::kRun) << p.error;
  EXPECT_EQ(p.options.includes, (std::vector<std::string>{"conf.h", "pre.h", "last.h"}));
  EXPECT_EQ(p.options.compile_commands, "build/compile_commands.json");
  EXPECT_EQ(p.options.kconfig, ".config");
  EXPECT_FALSE(p.options.build_config);
  EXPECT_EQ(workspace_settings(p.options).read.includes, p.options.includes);
  EXPECT_EQ(parse({"--compile-commands=cc.json", "a.c"}).options.compile_commands, "cc.json");
  EXPECT_TRUE(parse({"a.c"}).options.build_config);
  const ParsedCommand missing = parse({"a.c", "-include"});
  EXPECT_EQ(missing.action, CommandAction::kReject);
  EXPECT_EQ(missing.error, "option '-include' requires an argument");
}

TEST(GraphOptionsTest, TakesAJobCountFromOneUpAndCapsIt) {
  EXPECT_EQ(parse({"a.c"}).options.jobs, std::nullopt);
  EXPECT_EQ(parse({"--jobs=1", "a.c"}).options.jobs, 1U);
  EXPECT_EQ(parse({"--jobs", "015", "a.c"}).options.jobs, 15U);
  EXPECT_EQ(parse({"--jo=99999999999999999999999", "a.c"}).options.jobs, 256U);
}

TEST(GraphOptionsTest, HelpAndVersionWinOverEverythingButAnError) {
  EXPECT_EQ(parse({"--help"}).action, CommandAction::kHelp);
  EXPECT_EQ(parse({"-V", "-h"}).action, CommandAction::kVersion);
  EXPECT_EQ(parse({"--vers"}).action, CommandAction::kVersion);
  EXPECT_EQ(parse({"-h", "--bogus"}).action, CommandAction::kReject);
}

TEST(GraphOptionsTest, RejectsWithGnuStyleReasons) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus", "a.c"}, "unrecognized option '--bogus'"},
      {{"-x", "a.c"}, "invalid option -- 'x'"},
      {{"a.c", "-f"}, "option requires an argument -- 'f'"},
      {{"a.c", "--format"}, "option '--format' requires an argument"},
      {{"--clusters=yes", "a.c"}, "option '--clusters' doesn't allow an argument"},
      {{"--c", "a.c"},
       "option '--c' is ambiguous; possibilities: '--callers' '--clusters' '--compile-commands'"},
      {{"--format=xml", "a.c"}, "invalid format 'xml' (tree, json, jsonl, dot, html or sites)"},
      {{"-d", "-1", "a.c"}, "invalid depth '-1'"},
      {{"-d", "2x", "a.c"}, "invalid depth '2x'"},
      {{"--encoding=utf8", "a.c"}, "invalid encoding 'utf8' (bytes or shift_jis)"},
      {{"--jobs=x", "a.c"}, "invalid --jobs value 'x'"},
      {{"--expand-macros=some", "a.c"}, "invalid --expand-macros value 'some' (calls or all)"},
      {{"--unused", "-f", "main", "a.c"},
       "--unused lists the functions nothing uses: it excludes --format, --group, --function, "
       "--callers and --depth"},
      {{"--jobs=0", "a.c"}, "invalid --jobs value '0'"},
      {{"--max-children=0", "a.c"}, "invalid --max-children value '0'"},
      {{"--max-children=+2", "a.c"}, "invalid --max-children value '+2'"},
      {{"--group=dirs", "a.c"}, "invalid group 'dirs' (file, dir or dir:N)"},
      {{"--group=dir:1", "-d", "1", "a.c"},
       "--group draws the whole graph: it excludes --function, --callers and --depth"},
      {{"--jobs", "-2", "a.c"}, "invalid --jobs value '-2'"},
      {{"--jobs=4 ", "a.c"}, "invalid --jobs value '4 '"},
      {{"--j=2", "a.c"}, "option '--j' is ambiguous; possibilities: '--jis' '--jobs'"},
      {{"-f", "a", "--callers", "b", "a.c"}, "--function and --callers exclude each other"},
      {{"-c"}, "no input files"},
      {{"--warn=all", "a.c"}, "invalid --warn value 'all' (summary, duplicates or none)"},
      {{"--definer=9X", "a.c"}, "invalid macro name in '--definer=9X'"},
      {{"--definer==sys_", "a.c"}, "invalid macro name in '--definer==sys_'"},
      {{"--definer=M=1x", "a.c"}, "invalid prefix in '--definer=M=1x'"},
      {{"--definer=M=a-b", "a.c"}, "invalid prefix in '--definer=M=a-b'"},
  };
  for (const auto& [args, reason] : cases) {
    const ParsedCommand p = parse(args);
    EXPECT_EQ(p.action, CommandAction::kReject) << reason;
    EXPECT_EQ(p.error, reason);
  }
}

TEST(GraphOptionsTest, RejectsAnEmptyValueOfEveryOption) {
  const std::vector<std::string> with_values = {
      "callers", "depth", "encoding", "files-from", "format", "function", "jobs", "output", "warn"};
  for (const std::string& name : with_values) {
    const std::string reason = "option '--" + name + "' requires a non-empty argument";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--" + name + "=", "a.c"}, {"--" + name, "", "a.c"}}) {
      const ParsedCommand p = parse(args);
      EXPECT_EQ(p.action, CommandAction::kReject) << args[0];
      EXPECT_EQ(p.error, reason);
    }
  }
  const std::pair<std::vector<std::string>, std::string> short_forms[] = {
      {{"-f", "", "a.c"}, "function"}, {{"-o", "", "a.c"}, "output"}, {{"-d", "", "a.c"}, "depth"}};
  for (const auto& [args, name] : short_forms) {
    EXPECT_EQ(parse(args).error, "option '--" + name + "' requires a non-empty argument");
  }
}

TEST(GraphOptionsTest, TakesTheFormatFromTheOutputFilesExtension) {
  EXPECT_EQ(format_from_path("g.json"), GraphFormat::kJson);
  EXPECT_EQ(format_from_path("g.jsonl"), GraphFormat::kJsonLines);
  EXPECT_EQ(format_from_path("dir.x/g.dot"), GraphFormat::kDot);
  EXPECT_EQ(format_from_path("g.gv"), GraphFormat::kDot);
  EXPECT_EQ(format_from_path("g.html"), GraphFormat::kHtml);
  EXPECT_EQ(format_from_path("g.txt"), GraphFormat::kTree);
  EXPECT_EQ(format_from_path("dir.json/g"), std::nullopt);
  EXPECT_EQ(format_from_path(".json"), std::nullopt);
  EXPECT_EQ(format_from_path("g.svg"), std::nullopt);
}

}  // namespace
}  // namespace corvane
