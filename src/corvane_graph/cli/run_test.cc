#include "corvane_graph/cli/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "test_support.h"
#include "version/version.h"

namespace corvane {
namespace {

// How a captured standard output fails.
enum class Fault { kNone, kFull, kNoMemory };

// Standard output kept in memory, or failing as a full disk fails it, or throwing
// std::bad_alloc as any allocation may when memory runs out.
class CapturedOutput final : public OutputSink {
 public:
  explicit CapturedOutput(Fault fault = Fault::kNone) : OutputSink(16), fault_(fault) {}

  Result<void> commit() override {
    if (!flush()) return system_error(ENOSPC);
    return {};
  }

  const std::string& str() {
    if (fault_ != Fault::kNoMemory) flush();
    return text_;
  }

 protected:
  bool drain(std::span<const char> bytes) override {
    if (fault_ == Fault::kNoMemory) throw std::bad_alloc();
    if (fault_ == Fault::kFull) return false;
    text_.append(bytes.data(), bytes.size());
    return true;
  }

 private:
  Fault fault_;
  std::string text_;
};

struct Outcome {
  GraphExit status;
  std::string out;
  std::string err;
};

// A clock that goes `step` milliseconds on at each reading; it may be read on several
// threads at once.
std::function<std::uint64_t()> stepping_clock(std::uint64_t step) {
  auto now = std::make_shared<std::atomic<std::uint64_t>>(0);
  return [now, step] { return now->fetch_add(step); };
}

Outcome run(const std::vector<std::string>& args, bool terminal = false, Fault fault = Fault::kNone,
            std::uint64_t clock_step = 1000) {
  CapturedOutput out(fault);
  StringSink err;
  const GraphExit status =
      run_graph(args, GraphStreams{out, err, terminal, stepping_clock(clock_step)});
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
  // Files that come faster than ten a second are not all shown: here, only the first.
  const std::string c = dir.write("c.c", "int c(void) { }\n");
  const Outcome fast = run({"--progress", "--jobs=1", a, b, c}, true, Fault::kNone, 60);
  EXPECT_EQ(fast.err,
            "\rcorvane-graph: [1/3] " + a + "\x1b[K\rcorvane-graph: [3/3] " + c + "\x1b[K\r\x1b[K");
  // Not on a terminal, every file has its line.
  EXPECT_EQ(run({"--progress", a, c}, false, Fault::kNone, 0).err,
            "corvane-graph: reading " + a + "\ncorvane-graph: reading " + c + "\n");
}

TEST(RunGraphTest, WarnsOnceAboutNamesDefinedMoreThanOnce) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "static int s(void) { }\nint main(void) { s(); }\n");
  const std::string b = dir.write("b.c", "\nstatic int s(void) { }\nint s2(void) { s(); }\n");
  const std::string c = dir.write("c.c", "int main(void) { }\n");
  const std::string summary =
      "corvane-graph: warning: 1 name defined more than once "
      "(--warn=duplicates lists it)\n";
  const std::string list =
      "corvane-graph: warning: names defined more than once (a call binds to the "
      "definition in its own file, else to the first):\n"
      "corvane-graph:   s: " +
      a + ":1, " + b + ":2\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--format=json", a, b}, summary},
      {{"-f", "main", a, b}, summary},
      {{"--callers", "s", a, b}, summary},
      {{"--warn=duplicates", a, b}, list},
      {{"--format=json", "--warn", "duplicates", a, b}, list},
      {{"--warn=duplicates", "--warn=summary", a, b}, summary},
      {{"--warn=none", a, b}, ""},
      {{"--warn=duplicates", a}, ""},
  };
  for (const auto& [args, err] : cases) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, GraphExit::kOk) << args.front();
    EXPECT_EQ(o.err, err) << args.front();
  }
  EXPECT_EQ(run({a, b, c}).err,
            "corvane-graph: warning: 2 names defined more than once "
            "(--warn=duplicates lists them)\n");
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
  EXPECT_EQ(run({"--callers", "x", a}).out, "1 caller of x\nx(*)\n  +---s()\n");
  // The file named may be written another way than the path it was taken by, or be the
  // same file by another path.
  const std::string dir_path = dir.path().string();
  const std::string spelled[] = {dir_path + "/./b.c", dir_path + "//b.c", dir_path + "/x/../b.c"};
  for (const std::string& path : spelled) {
    EXPECT_EQ(run({"-f", path + ":s", a, b}).out, "s() <" + b + ":1>\n  +---y(*)\n") << path;
  }
  EXPECT_EQ(run({"--warn=none", "-f", "b.c:s", a, b}).err,
            "corvane-graph: b.c:s: no such function in the input\n");
}

TEST(RunGraphTest, RefusesClustersOutsideTheDotFormat) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int main(void) { }\n");
  for (const std::string format : {"tree", "json", "jsonl", "html"}) {
    const Outcome o = run({"--clusters", "--format=" + format, a});
    EXPECT_EQ(o.status, GraphExit::kUsage);
    EXPECT_EQ(o.err, "corvane-graph: --clusters applies only to the dot format\n");
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(run({"--clusters", "--format=dot", a}).status, GraphExit::kOk);
}

TEST(RunGraphTest, ShowsControlCharactersInMessagesAsQuestionMarks) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int main(void) { }\n");
  const std::pair<std::string, std::string> cases[] = {
      {"x\x1b[2J\x7f", "x?[2J?"},  // C0 controls and DEL
      {"x\xc2\x9b"
       "2J\xc2\x80",
       "x?2J?"},                                 // C1 controls in UTF-8: CSI, U+0080
      {"\xc2\xa0\xc3\x9b", "\xc2\xa0\xc3\x9b"},  // other UTF-8, 0x9B a continuation byte
      {"\x9b\x81\x82\xc2", "\x9b\x81\x82\xc2"},  // no UTF-8: another encoding's text
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(run({"-f", name, a}).err,
              "corvane-graph: " + message + ": no such function in the input\n");
  }
}

TEST(RunGraphTest, AnswersHelpVersionAndABadCommandLine) {
  EXPECT_EQ(run({"--version"}).out, "corvane-graph " + std::string(kVersion) + "\n");
  const std::string help = run({"--help"}).out;
  EXPECT_TRUE(help.starts_with("Usage: corvane-graph [OPTION]..."));
  // The opening lines name every format by the name --format takes.
  const std::string opening = help.substr(0, help.find("\n\n"));
  for (const std::string_view format : {"(tree)", "(json)", "(jsonl)", "(dot)", "(html)"}) {
    EXPECT_NE(opening.find(format), std::string::npos) << format;
  }
  const Outcome bad = run({"--depth=x", "a.c"});
  EXPECT_EQ(bad.status, GraphExit::kUsage);
  EXPECT_EQ(bad.err,
            "corvane-graph: invalid depth 'x'\n"
            "Try 'corvane-graph --help' for more information.\n");
}

TEST(RunGraphTest, SaysWhyStandardOutputWasLost) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int main(void) { f(); }\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"--version"},
                                             {a},
                                             {"--format=json", a},
                                             {"--format=jsonl", a},
                                             {"--format=dot", a},
                                             {"--format=html", a}}) {
    const Outcome o = run(args, false, Fault::kFull);
    EXPECT_EQ(o.status, GraphExit::kIncomplete) << args.front();
    EXPECT_EQ(o.err, "corvane-graph: write error: No space left on device\n") << args.front();
  }
}

TEST(RunGraphTest, EndsWithAMessageWhenMemoryRunsOut) {
  const testing::ScratchDir dir;
  const std::string a = dir.write("a.c", "int main(void) { f(); }\n");
  for (const std::string format : {"tree", "json", "jsonl", "dot", "html"}) {
    const Outcome o = run({"--format=" + format, "--progress", a}, true, Fault::kNoMemory);
    EXPECT_EQ(o.status, GraphExit::kIncomplete) << format;
    EXPECT_TRUE(o.err.ends_with("\r\x1b[Kcorvane-graph: out of memory\n")) << o.err;
  }
}

TEST(RunGraphTest, RefusesAnOutputFileThatIsAnInputBeforeWritingIt) {
  const testing::ScratchDir dir;
  const std::string source = "int main(void) { f(); }\n";
  const std::string a = dir.write("a.c", source);
  const std::string list = dir.write("list", a + "\n");
  const std::string same = dir.file("./a.c");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {{"-o", a, a}, a, a},
      {{"-o", same, a}, a, same},
      {{"--format=json", "-o", a, dir.path().string()}, dir.path().string() + "/a.c", a},
      {{"-o", a, "--files-from", list}, a, a},
      {{"-o", list, "--files-from", list}, list, list},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, GraphExit::kUsage);
    EXPECT_EQ(o.err, "corvane-graph: input file '" + c.input + "' is the same as output file '" +
                         c.output + "'\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(testing::read_bytes(a), source);
    EXPECT_EQ(testing::read_bytes(list), a + "\n");
  }
}

}  // namespace
}  // namespace corvane
