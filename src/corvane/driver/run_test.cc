/*
 * Runs the whole program over small C sources in a scratch directory, with string or failing sinks
 * in place of the real streams, and compares exit status, tree and exact messages. TMP points into
 * that directory, so the intermediate file has a known path and the tests can check whether a run
 * leaves it behind. The tests of scanning on several threads take a run with CORVANE_THREADS at 1
 * as the reference and demand the same status and text from higher counts.
 */
#include "corvane/driver/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"
#include "version/version.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const std::string kBanner = "\n Corvane version " + std::string(kVersion) +
                            " (CVN)\n Prints the call tree of C source files.\n\n";

class RunTest : public ::testing::Test {
 protected:
  // In road.c, main calls show before its definition is read, and puts has no definition at all,
  // so one source covers both a bound and an unbound call. none.c gives no definition and no call.
  RunTest() : tmp_("TMP", dir_.path().c_str()) {
    dir_.write("road.c", "int main(void) { puts(\"hi\"); show(); }\nstatic void show(void) { }\n");
    dir_.write("none.c", "int x;\n");
  }

  std::vector<std::string> args(std::initializer_list<std::string> rest) const {
    std::vector<std::string> all = {"corvane"};
    // Names ending in ".c" become paths in the scratch directory, whether or not the file exists,
    // which is how missing.c gets a valid path with nothing behind it. Switches and their values
    // pass unchanged.
    for (const std::string& a : rest) all.push_back(a.ends_with(".c") ? dir_.file(a) : a);
    return all;
  }

  // The name is the same for every run, so a test can even pass this path as a source.
  std::string temp_path() const { return dir_.file("cvn19921.018"); }

  // Must stay declared before tmp_: members are built in declaration order, and tmp_ is made from
  // dir_.path().
  testing::ScratchDir dir_;
  testing::ScopedEnv tmp_;
  StringSink err_;
};

// show() has no tree of its own because main calls it; "(*)" marks puts, which no source defines.
constexpr std::string_view kRoadTree = "main()\n  +---puts(*)\n  +---show()\n";

TEST_F(RunTest, PrintsTheTreeAndEndsWithSuccess) {
  StringSink out;
  EXPECT_EQ(run(args({"road.c"}), out, err_), ExitStatus::kSuccess);
  EXPECT_EQ(out.str(), kRoadTree);
  EXPECT_EQ(err_.str(), std::string(kBanner) + "    now reading " + dir_.file("road.c") + "\n");
  EXPECT_FALSE(fs::exists(temp_path()));
}

TEST_F(RunTest, AStandardOutputThatCantBeWrittenFailsTheRunAfterItsEnd) {
  testing::FailingSink out;
  EXPECT_EQ(run(args({"road.c", "-f", "nothing"}), out, err_), ExitStatus::kSuccess)
      << "nothing was printed, so nothing was lost";
  StringSink err;
  EXPECT_EQ(run(args({"road.c", "none.c"}), out, err), ExitStatus::kWriteFailed);
  // The output error comes last, after both sources were read, and appears once.
  EXPECT_EQ(err.str(), std::string(kBanner) + "    now reading " + dir_.file("road.c") + "\n" +
                           "    now reading " + dir_.file("none.c") + "\n" +
                           "    can't write standard output\n");
  EXPECT_FALSE(fs::exists(temp_path()));
}

TEST_F(RunTest, OnlyWritesThatHappenCanFail) {
  struct Case {
    std::vector<std::string> args;
    ExitStatus status;
  };
  // The sink fails on any write, so kSuccess here also proves that nothing was sent to `out`: the
  // usage text of -h goes elsewhere, and a missing source leaves the status alone.
  const Case cases[] = {
      {args({"-h", "road.c"}), ExitStatus::kSuccess},
      {args({"none.c"}), ExitStatus::kSuccess},
      {args({"road.c", "-n", "1"}), ExitStatus::kSuccess},  // every level is cut
      {args({"missing.c"}), ExitStatus::kSuccess},
      {args({}), ExitStatus::kRejected},
      {args({"road.c", "-n", "0"}), ExitStatus::kRejected},
  };
  for (const Case& c : cases) {
    testing::FailingSink out;
    StringSink err;
    EXPECT_EQ(run(c.args, out, err), c.status) << c.args.size() << " arguments";
    EXPECT_EQ(err.str().find("can't write"), std::string::npos);
  }
}

// A file size limit stands for a full disk where the system has one.
#if !defined(_WIN32)
TEST_F(RunTest, AnIntermediateFileThatCantTakeASourcesLinesFailsTheRunAfterItsEnd) {
  // At one line a call, big.c needs 3495 bytes: 5 for "*big" and its line feed, then 7 to 9 for
  // each of the 400 calls. That can't fit under the limit of 1024, while each road.c takes only
  // 24.
  std::string big = "void big(void) {";
  for (int i = 0; i < 400; ++i) big += " call" + std::to_string(i) + "();";
  big += " }\n";
  dir_.write("big.c", big);
  StringSink out;
  {
    // Held in its own block so that the limit covers the run alone and not the checks after it.
    const testing::FileSizeLimit limit(1024);
    EXPECT_EQ(run(args({"road.c", "big.c", "road.c"}), out, err_), ExitStatus::kWriteFailed);
  }
  // The lines of big.c are gone whole; both copies of road.c made it (the second show is
  // called by no one, the calls binding to the first).
  EXPECT_EQ(out.str(), std::string(kRoadTree) + std::string(kRoadTree) + "show()\n");
  // The write error stands right after the source that caused it, and the next source is still
  // read.
  EXPECT_EQ(err_.str(), std::string(kBanner) + "    now reading " + dir_.file("road.c") + "\n" +
                            "    now reading " + dir_.file("big.c") + "\n" + "    can't write " +
                            temp_path() + "\n" + "    now reading " + dir_.file("road.c") + "\n");
  EXPECT_FALSE(fs::exists(temp_path()));
}

// With a write limit that makes one source fail in between (a POSIX resource limit).
TEST_F(RunTest, SourcesScannedAheadGiveWhatOneAtATimeGives) {
  std::string big = "void big(void) {";
  for (int i = 0; i < 400; ++i) big += " call" + std::to_string(i) + "();";
  big += " }\n";
  dir_.write("big.c", big);
  // One unbroken run of 65536 letters without a line end, so a large source that adds nothing to
  // the tree.
  dir_.write("huge.c", std::string(65536, 'x'));
  // A directory with a source's name: the path exists but can't be read as a file.
  std::filesystem::create_directory(dir_.file("dir.c"));
  // Good, missing, oversized and unreadable sources alternate, and some repeat, so results put
  // together in the wrong order would show up in the messages or the tree.
  const std::vector<std::string> line = args({"road.c", "missing.c", "big.c", "dir.c", "none.c",
                                              "huge.c", "road.c", "-c", "big.c", "road.c"});
  struct Outcome {
    ExitStatus status;
    std::string out;
    std::string err;
  };
  // Each run gets fresh sinks and its own limit, so the thread count is the only thing that
  // differs between outcomes.
  auto run_at = [&](const char* threads) {
    const testing::ScopedEnv setting("CORVANE_THREADS", threads);
    const testing::FileSizeLimit limit(1024);
    StringSink out;
    StringSink err;
    const ExitStatus status = run(line, out, err);
    return Outcome{status, out.str(), err.str()};
  };
  const Outcome one = run_at("1");
  EXPECT_EQ(one.status, ExitStatus::kWriteFailed);
  // Makes sure the reference run did hit the limit; otherwise the comparisons below would not
  // cover a failing source.
  EXPECT_NE(one.err.find("    can't write "), std::string::npos);
  for (const char* threads : {"2", "4", "16"}) {
    const Outcome many = run_at(threads);
    EXPECT_EQ(many.status, one.status) << threads << " threads";
    EXPECT_EQ(many.out, one.out) << threads << " threads";
    EXPECT_EQ(many.err, one.err) << threads << " threads";
    EXPECT_FALSE(fs::exists(temp_path()));
  }
}

// Enough sources that each worker takes several a job, with the intermediate file itself
// among them and a write limit reached part of the way through.
TEST_F(RunTest, ManySourcesTakenSeveralAJobGiveWhatOneAtATimeGives) {
  std::string big = "void big(void) {";
  for (int i = 0; i < 400; ++i) big += " call" + std::to_string(i) + "();";
  big += " }\n";
  dir_.write("big.c", big);
  std::vector<std::string> line = args({});
  // A round writes about 3543 bytes (3495 for big.c, 24 for each road.c), so the limit of 98304
  // first turns big.c away in about the 28th of 150 rounds. The much smaller road.c still fits for
  // a while after that.
  for (int i = 0; i < 150; ++i) {
    for (const char* name : {"road.c", "missing.c", "big.c", "none.c", "road.c"}) {
      line.push_back(dir_.file(name));
    }
    // True for i = 7, 47, 87 and 127, so the intermediate file is read as a source both before and
    // after the limit starts to bite.
    if (i % 40 == 7) line.push_back(temp_path());
  }
  auto run_at = [&](const char* threads) {
    const testing::ScopedEnv setting("CORVANE_THREADS", threads);
    const testing::FileSizeLimit limit(std::size_t{96} * 1024);
    StringSink out;
    StringSink err;
    const ExitStatus status = run(line, out, err);
    return std::tuple(status, out.str(), err.str());
  };
  const auto one = run_at("1");
  EXPECT_EQ(std::get<0>(one), ExitStatus::kWriteFailed);
  for (const char* threads : {"2", "3", "8"}) {
    const auto many = run_at(threads);
    EXPECT_EQ(std::get<0>(many), std::get<0>(one)) << threads << " threads";
    EXPECT_EQ(std::get<1>(many), std::get<1>(one)) << threads << " threads";
    EXPECT_EQ(std::get<2>(many), std::get<2>(one)) << threads << " threads";
    EXPECT_FALSE(fs::exists(temp_path()));
  }
}
#endif

TEST_F(RunTest, ABadTmpRejectsTheRunBeforeAnySourceIsRead) {
  // Overrides the fixture's TMP for this test with a directory that was never created, so no
  // intermediate file can be made there.
  const testing::ScopedEnv missing("TMP", dir_.file("missing").c_str());
  StringSink out;
  EXPECT_EQ(run(args({"road.c"}), out, err_), ExitStatus::kRejected);
  EXPECT_EQ(out.str(), "");
  const std::string err = err_.str();
  EXPECT_TRUE(err.starts_with(std::string(kBanner) + "can't make tempfile\n\n *** usage ***\n"))
      << err;
  EXPECT_EQ(err.find("now reading"), std::string::npos);
}

TEST_F(RunTest, TheHelpSwitchLeavesTheEmptyFileAfterTheUsageText) {
  StringSink out;
  EXPECT_EQ(run(args({"-h", "road.c"}), out, err_), ExitStatus::kSuccess);
  EXPECT_EQ(err_.str().find("now reading"), std::string::npos);
  // The file is made before -h takes effect, so it exists although no source was read; its size of
  // 0 confirms that nothing was written to it.
  EXPECT_TRUE(fs::exists(temp_path()));
  EXPECT_EQ(fs::file_size(temp_path()), 0U);
}

}  // namespace
}  // namespace corvane
