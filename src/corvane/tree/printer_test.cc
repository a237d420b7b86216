/*
 * Feeds text of definitions and calls through the table code into print_forest and compares the
 * tree and the messages with what is expected. Written cases describe each line as glyph kinds
 * plus text, which draw() turns into bytes, so one description serves both glyph sets. Random
 * graphs are compared with a recursive reference printer instead, and a very deep chain, built by
 * hand without a table, goes to a sink that checks the bytes as they arrive. The thread count is 1
 * throughout, so the trees go straight to the sinks and print_roots_on_threads is not reached.
 */
#include "corvane/tree/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/intermediate_file.h"
#include "support/reference_printer.h"
#include "support/test_tables.h"
#include "test_support.h"

namespace corvane {
namespace {

using testing::table_from;

struct Printed {
  std::string out;
  std::string err;
};

// Reads, links and prints `text` as a run would, selecting `only` first when given.
Printed print_text(std::string_view text, int nest, const TreeGlyphs& glyphs,
                   std::optional<std::string_view> only = std::nullopt) {
  StringSink out;
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(text, err);
  EXPECT_NE(table, nullptr);
  // Linking is needed even when `only` replaces the root it returns: a call node starts with MARK
  // as its children and would print as undefined.
  const NameNode* first = link_calls(*table);
  if (only) first = find_definition(*table, *only);
  print_forest(first, nest, glyphs, 1, out, err);
  return {out.str(), err.str()};
}

// The order must match the array in draw(), which these values index.
enum Glyph { kTee, kElbow, kPipe, kGap };

// One expected line: its glyphs from the outermost column inwards, as many as the node's depth,
// then the text without the line end.
struct Row {
  std::vector<Glyph> glyphs;
  std::string text;
};

// Returns the lines `rows` describe, drawn with `set`.
std::string draw(const std::vector<Row>& rows, const TreeGlyphs& set) {
  std::string s;
  for (const Row& row : rows) {
    for (const Glyph g : row.glyphs) {
      const std::string_view bytes[] = {set.tee, set.elbow, set.pipe, set.gap};
      s += bytes[g];
    }
    s += row.text + "\n";
  }
  return s;
}

// A line starting with '*' opens a definition, and the lines starting with a space are its calls.
// main and report are the roots because nothing calls them, run calls itself, and printf has no
// definition, so it prints with "(*)".
const std::string kExample =
    "*main\n init\n run\n printf\n init\n*init\n*run\n step\n run\n*step\n init\n*report\n"
    " printf\n";

// main's second call of init gets no row of its own. The columns before the last show whether the
// ancestor at that depth has a sibling still to come: below the first run() that is a pipe,
// because printf follows, while the inner run() is the last of its list and leaves a gap above
// "(recursion)".
const std::vector<Row> kExampleRows = {
    {{}, "main()"},
    {{kTee}, "init()"},
    {{kTee}, "run()"},
    {{kPipe, kTee}, "step()"},
    {{kPipe, kPipe, kElbow}, "init()"},
    {{kPipe, kElbow}, "run()"},
    {{kPipe, kGap, kElbow}, "(recursion)"},
    {{kElbow}, "printf(*)"},
    {{}, "report()"},
    {{kElbow}, "printf(*)"},
};

TEST(PrintForestTest, WorkedExampleInAscii) {
  const Printed p = print_text(kExample, 32, kAsciiGlyphs);
  EXPECT_EQ(p.out,
            "main()\n"
            "  +---init()\n"
            "  +---run()\n"
            "  |     +---step()\n"
            "  |     |     +---init()\n"
            "  |     +---run()\n"
            "  |           +---(recursion)\n"
            "  +---printf(*)\n"
            "report()\n"
            "  +---printf(*)\n");
  // Ties draw() to the literal above, since the other tests take their expected bytes from it.
  EXPECT_EQ(p.out, draw(kExampleRows, kAsciiGlyphs));
  EXPECT_EQ(p.err, "");
}

TEST(PrintForestTest, WorkedExampleInShiftJis) {
  const Printed p = print_text(kExample, 32, kShiftJisGlyphs);
  EXPECT_EQ(p.out, draw(kExampleRows, kShiftJisGlyphs));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < p.out.size();) {
    const std::size_t lf = p.out.find('\n', at);
    // The line end stays in the piece, as the comparisons below include it.
    lines.push_back(p.out.substr(at, lf + 1 - at));
    at = lf + 1;
  }
  ASSERT_EQ(lines.size(), 10U);
  // The init() under step(): two pipes and an elbow, six bytes per column.
  EXPECT_EQ(lines[4],
            "\x20\x20\x84\xA0\x20\x20"
            "\x20\x20\x84\xA0\x20\x20"
            "\x20\x20\x84\xA4\x84\x9F"
            "init()\n");
  // Adds the gap column, between a pipe and an elbow.
  EXPECT_EQ(lines[6],
            "\x20\x20\x84\xA0\x20\x20"
            "      "
            "\x20\x20\x84\xA4\x84\x9F"
            "(recursion)\n");
  // Adds the tee, so that each of the four glyphs has been compared with literal bytes.
  EXPECT_EQ(lines[1],
            "\x20\x20\x84\xA5\x84\x9F"
            "init()\n");
}

TEST(PrintForestTest, WorkedExampleFromTheIntermediateFile) {
  const testing::ScratchDir scratch;
  Result<IntermediateFile> file =
      IntermediateFile::create((scratch.path() / "cvn19921.018").string());
  // ASSERT rather than EXPECT, because the next step dereferences the result.
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file->append([](ByteSink& sink) { sink.write(kExample); }), AppendResult::kWritten);
  StringSink out;
  StringSink err;
  const std::unique_ptr<DefTable> table = read_intermediate_file(*file, 5, err);
  ASSERT_NE(table, nullptr);
  print_forest(link_calls(*table), 32, kAsciiGlyphs, 1, out, err);
  EXPECT_EQ(out.str(), draw(kExampleRows, kAsciiGlyphs));
  EXPECT_EQ(err.str(), "");
}

struct PrintCase {
  const char* what;
  std::string text;
  int nest;
  std::optional<std::string> only;
  std::vector<Row> rows;
  std::string err;

  // GoogleTest finds this overload by argument-dependent lookup and shows a failing case by its
  // description instead of its raw bytes.
  friend void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.what; }
};

class PrintCaseTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintCaseTest, PrintsTheRowsInBothGlyphSets) {
  const PrintCase& c = GetParam();
  for (const TreeGlyphs* set : {&kAsciiGlyphs, &kShiftJisGlyphs}) {
    const Printed p = print_text(c.text, c.nest, *set, c.only);
    EXPECT_EQ(p.out, draw(c.rows, *set)) << c.what;
    EXPECT_EQ(p.err, c.err) << c.what;
  }
}

std::string repeat(std::string_view text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

// With a nest of 3, each of the five callees lies at depth 1, where 1 + 2 >= 3 cuts its list, so
// the undefined x is not printed.
const std::string kFiveCuts = "*r\n a\n b\n c\n d\n e\n*a\n x\n*b\n x\n*c\n x\n*d\n x\n*e\n x\n";

// The limit cases follow from the test depth + 2 >= nest. With 3, run at depth 1 is cut, while
// init has no callees and printf no definition, so neither gives a message. With 2, main and
// report are cut at depth 0 but alone is not. With 1, print_forest writes its single message
// without looking at the list, hence the same result for an empty forest. The path is checked
// before the limit, so a recursion line can still appear at depth nest - 1, without a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintCaseTest,
    ::testing::Values(
        PrintCase{"-n 3 cuts run's callees once",
                  kExample,
                  3,
                  std::nullopt,
                  {{{}, "main()"},
                   {{kTee}, "init()"},
                   {{kTee}, "run()"},
                   {{kElbow}, "printf(*)"},
                   {{}, "report()"},
                   {{kElbow}, "printf(*)"}},
                  "nest too deep\n"},
        PrintCase{"-n 2 prints the roots, one cut per root with calls",
                  kExample + "*alone\n",
                  2,
                  std::nullopt,
                  {{{}, "main()"}, {{}, "report()"}, {{}, "alone()"}},
                  repeat("nest too deep\n", 2)},
        PrintCase{"-n 1 prints nothing", kExample, 1, std::nullopt, {}, "nest too deep\n"},
        PrintCase{
            "-n 1 cuts an empty forest too", "*f\n f\n", 1, std::nullopt, {}, "nest too deep\n"},
        PrintCase{"an empty forest prints nothing", "*f\n f\n", 32, std::nullopt, {}, ""},
        PrintCase{"no definitions at all", "", 32, std::nullopt, {}, ""},
        PrintCase{"-f on a function that calls only itself",
                  "*f\n f\n",
                  32,
                  "f",
                  {{{}, "f()"}, {{kElbow}, "f()"}, {{kGap, kElbow}, "(recursion)"}},
                  ""},
        PrintCase{"-f on a called function prints its tree alone",
                  kExample,
                  32,
                  "run",
                  {{{}, "run()"},
                   {{kTee}, "step()"},
                   {{kPipe, kElbow}, "init()"},
                   {{kElbow}, "run()"},
                   {{kGap, kElbow}, "(recursion)"}},
                  ""},
        PrintCase{
            "a recursion line under a node with a sibling",
            "*a\n a\n z\n",
            32,
            "a",
            {{{}, "a()"}, {{kTee}, "a()"}, {{kPipe, kElbow}, "(recursion)"}, {{kElbow}, "z(*)"}},
            ""},
        PrintCase{"five cuts give five messages",
                  kFiveCuts,
                  3,
                  std::nullopt,
                  {{{}, "r()"},
                   {{kTee}, "a()"},
                   {{kTee}, "b()"},
                   {{kTee}, "c()"},
                   {{kTee}, "d()"},
                   {{kElbow}, "e()"}},
                  repeat("nest too deep\n", 5)},
        PrintCase{"the deepest level's recursion line is still drawn",
                  "*a\n a\n",
                  3,
                  "a",
                  {{{}, "a()"}, {{kElbow}, "a()"}, {{kGap, kElbow}, "(recursion)"}},
                  ""},
        PrintCase{"a subtree reached twice is printed twice in full",
                  "*m\n a\n b\n*a\n c\n*b\n c\n*c\n d\n",
                  32,
                  std::nullopt,
                  {{{}, "m()"},
                   {{kTee}, "a()"},
                   {{kPipe, kElbow}, "c()"},
                   {{kPipe, kGap, kElbow}, "d(*)"},
                   {{kElbow}, "b()"},
                   {{kGap, kElbow}, "c()"},
                   {{kGap, kGap, kElbow}, "d(*)"}},
                  ""},
        PrintCase{"the recursion test looks along the whole path",
                  "*r\n s\n*s\n t\n*t\n s\n",
                  32,
                  std::nullopt,
                  {{{}, "r()"},
                   {{kElbow}, "s()"},
                   {{kGap, kElbow}, "t()"},
                   {{kGap, kGap, kElbow}, "s()"},
                   {{kGap, kGap, kGap, kElbow}, "(recursion)"}},
                  ""}));

TEST(PrintForestTest, MatchesARecursiveDescentOnRandomGraphs) {
  // The fixed seed gives the same graphs on every run.
  std::mt19937 random(1992);
  const std::vector<std::string> pool = {"a", "b", "c", "d", "e", "f", "lib", "io"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int defs = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < defs; ++i) {
      // Only the first six names can be defined, so lib and io stay undefined. A name may be drawn
      // twice and then has two definitions in the text.
      text += "*" + pool[random() % 6] + "\n";
      const int calls = static_cast<int>(random() % 5);
      for (int k = 0; k < calls; ++k) text += " " + pool[random() % pool.size()] + "\n";
    }
    StringSink err;
    const std::unique_ptr<DefTable> table = table_from(text, err);
    ASSERT_NE(table, nullptr);
    const NameNode* first = link_calls(*table);
    // Starting from a definition that may not be a root also reaches cycles that the forest leaves
    // out. There is at least one definition, so index 0 exists.
    if (round % 3 == 0) first = find_definition(*table, table->definitions()[0]->name);
    for (const int nest : {1, 2, 3, 4, 5, 8}) {
      for (const TreeGlyphs* set : {&kAsciiGlyphs, &kShiftJisGlyphs}) {
        // Sharing one sink also checks where each message falls between the lines, which two
        // separate strings would not show.
        StringSink both;  // the tree and the messages in one stream
        print_forest(first, nest, *set, 1, both, both);
        std::string expected;
        reference::RecursivePrinter(nest, *set).print(first, expected, expected);
        ASSERT_EQ(both.str(), expected) << text << "nest " << nest;
      }
    }
  }
}

// Compares, as it arrives and without keeping it, the output for a chain f0 -> f1 -> ...
// with the lines expected: the line at depth d is d - 1 gaps, an elbow and "f<d>()".
class ChainCheckSink final : public ByteSink {
 public:
  // The blanks are compared in pieces of at most 64 KiB, as the longest lines have more: depth
  // 19,999 starts with 119,990. Kept whole, the output would take about 1.2 GB.
  ChainCheckSink() : ByteSink(1 << 20), blanks_(std::size_t{64} * 1024, ' ') { start_line(); }

  // Returns the number of whole lines that matched.
  int lines() const { return lines_; }

  // Returns true while every byte so far matched and no line is left open.
  bool good() const { return good_ && pos_ == 0; }

 protected:
  // A chunk may end anywhere in a line, so pos_ carries the place over to the next call. Each turn
  // consumes at least one byte, from either the blanks or the text, and the loop stops for good at
  // the first mismatch.
  bool drain(std::span<const char> bytes) override {
    std::string_view rest(bytes.data(), bytes.size());
    while (good_ && !rest.empty()) {
      std::size_t n = 0;
      if (pos_ < blank_count_) {
        n = std::min({rest.size(), blank_count_ - pos_, blanks_.size()});
        good_ = rest.substr(0, n) == std::string_view(blanks_).substr(0, n);
      } else {
        n = std::min(rest.size(), blank_count_ + text_.size() - pos_);
        good_ = rest.substr(0, n) == std::string_view(text_).substr(pos_ - blank_count_, n);
      }
      rest.remove_prefix(n);
      pos_ += n;
      if (pos_ == blank_count_ + text_.size()) {
        ++lines_;
        start_line();
      }
    }
    // A mismatch is not reported here; the test learns of it from good().
    return true;
  }

 private:
  // The chain prints one line per depth, so the count of lines done is also the depth of the next
  // one.
  void start_line() {
    const auto d = static_cast<std::size_t>(lines_);
    // Each of the d - 1 gaps is 6 spaces and the elbow opens with 2 more: 6 * (d - 1) + 2. Depth 3
    // has 14 blanks before "+---f3()". Depth 0 has no columns at all.
    blank_count_ = d > 0 ? 6 * d - 4 : 0;
    text_ = (d > 0 ? "+---f" : "f") + std::to_string(d) + "()\n";
    pos_ = 0;
  }

  const std::string blanks_;
  int lines_ = 0;
  std::size_t blank_count_ = 0;  // of the current line, before its text
  std::string text_;             // the current line's bytes after its blanks
  std::size_t pos_ = 0;          // bytes of the current line matched so far
  bool good_ = true;
};

// Any descent that recurses once per level needs at least 16 bytes of call stack per level
// (a return address, kept 16-byte aligned), so 20,000 levels cannot fit in 256 KiB: the
// chain is printed on a thread with that stack, and a recursive printer would crash it.
TEST(PrintForestTest, DeepChainNeedsNoCallStack) {
  // More nodes than the limit lets through, so the descent ends at a cut and not at the end of the
  // chain.
  constexpr int kLevels = 40000;
  constexpr int kNest = 20001;
  constexpr std::size_t kStackBytes = std::size_t{256} * 1024;
  // 16 * 20,000 is 320,000 bytes, against a stack of 262,144. If either constant changes, this
  // keeps the test able to catch recursion.
  static_assert(std::size_t{16} * (kNest - 1) > kStackBytes);
  std::vector<std::string> names;
  names.reserve(kLevels);
  for (int i = 0; i < kLevels; ++i) names.push_back("f" + std::to_string(i));
  // The linked shape: each node's children is the next node, the last calls nothing.
  std::vector<NameNode> nodes(kLevels);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].name = names[i];
    nodes[i].children = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
  }
  ChainCheckSink out;
  StringSink err;
  testing::run_with_stack_size(kStackBytes, [&] {
    print_forest(&nodes[0], kNest, kAsciiGlyphs, 1, out, err);
    // print_forest flushes only err, so without this the last lines could still be in the buffer
    // when they are checked.
    out.flush();
  });
  EXPECT_TRUE(out.good()) << "after line " << out.lines();
  EXPECT_EQ(out.lines(), kNest - 1);  // depths 0 to nest - 2
  // The node at depth 19,999 meets the limit, 19,999 + 2 >= 20,001, and the chain has no other
  // list to cut.
  EXPECT_EQ(err.str(), "nest too deep\n");
}

}  // namespace
}  // namespace corvane
