#include "corvane_graph/cli/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "version/version.h"

namespace corvane {
namespace {

struct Outcome {
  GraphExit status;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string>& args, bool terminal = false) {
  StringSink out;
  StringSink err;
  const GraphExit status = run_graph(args, GraphStreams{out, err, terminal});
  return {status, out.str(), err.str()};
}

TEST(RunGraphTest, ReadsFilesAndReportsThoseItCantRead) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int main(void) { f(); }\n");
  const std::string gone = dir.file("gone.c");
  const Outcome o = run({a, gone});
  EXPECT_EQ(o.status, GraphExit::kIncomplete);
  EXPECT_EQ(o.out, "main()\n  +---f(*)\n");
  EXPECT_EQ(o.err, "corvane-graph: " + gone + ": No such file or directory\n");
}

TEST(RunGraphTest, ShowsProgressOnOneUpdatingLineOnATerminal) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int a(void) { }\n");
  // DEL: a control byte that every system allows in a file name.
  const std::string b = dir.write("b\x7f.c", "int b(void) { }\n");
  const Outcome o = run({"--progress", a, b}, true);
  EXPECT_EQ(o.status, GraphExit::kOk);
  EXPECT_EQ(o.err, "\rcorvane-graph: [1/2] " + a + "\x1b[K\rcorvane-graph: [2/2] " +
                       dir.file("b?.c") + "\x1b[K\r\x1b[K");
}

TEST(RunGraphTest, WarnsOnceAboutNamesDefinedMoreThanOnce) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "static int s(void) { }\nint main(void) { s(); }\n");
  const std::string b = dir.write("b.c", "\nstatic int s(void) { }\nint s2(void) { s(); }\n");
  const Outcome o = run({"--format=json", a, b});
  EXPECT_EQ(o.status, GraphExit::kOk);
  EXPECT_EQ(o.err,
            "corvane-graph: warning: names defined more than once (a call binds to the "
            "definition in its own file, else to the first):\n"
            "corvane-graph:   s: " +
                a + ":1, " + b + ":2\n");
}

TEST(RunGraphTest, PicksOneDefinitionByFileOrSaysThatThereIsNone) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "static int s(void) { x(); }\n");
  const std::string b = dir.write("b.c", "static int s(void) { y(); }\n");
  EXPECT_EQ(run({"-f", b + ":s", a, b}).out, "s() <" + b + ":1>\n  +---y(*)\n");
  EXPECT_EQ(run({"-f", "s", a, b}).out,
            "s() <" + a + ":1>\n  +---x(*)\ns() <" + b + ":1>\n  +---y(*)\n");
  const Outcome missing = run({"-f", "x", a});
  EXPECT_EQ(missing.status, GraphExit::kIncomplete);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "corvane-graph: x: no such function in the input\n");
  EXPECT_EQ(run({"--callers", "x", a}).out, "x(*)\n  +---s()\n");
}

TEST(RunGraphTest, AnswersHelpVersionAndABadCommandLine) {
  EXPECT_EQ(run({"--version"}).out, "corvane-graph " + std::string(kVersion) + "\n");
  EXPECT_TRUE(run({"--help"}).out.starts_with("Usage: corvane-graph [OPTION]..."));
  const Outcome bad = run({"--depth=x", "a.c"});
  EXPECT_EQ(bad.status, GraphExit::kUsage);
  EXPECT_EQ(bad.err,
            "corvane-graph: invalid depth 'x'\n"
            "Try 'corvane-graph --help' for more information.\n");
  testing::FailingSink full;
  StringSink err;
  EXPECT_EQ(run_graph(std::vector<std::string>{"--help"}, GraphStreams{full, err, false}),
            GraphExit::kIncomplete);
}

}  // namespace
}  // namespace corvane
