#include "corvane/table/read_parts.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "corvane/table/link.h"
#include "corvane/table/read_table.h"
#include "corvane/tree/printer.h"
#include "platform/intermediate_file.h"
#include "support/test_tables.h"
#include "test_support.h"
#include "texts/glyphs.h"

namespace corvane {
namespace {

using testing::definition_lines;
using testing::kTestPath;

// Returns every name of `table` with its length, so that no byte of a name can pass for
// the form's own: the definitions in slot order, each with its call list in order.
std::string exact_form(DefTable* table) {
  if (table == nullptr) return "null";
  std::string s;
  const auto add = [&s](std::string_view name) {
    s += std::to_string(name.size()) + ':';
    s += name;
  };
  for (const NameNode* def : table->definitions()) {
    add(def->name);
    s += '{';
    for (const NameNode* call = def->children; call != nullptr; call = call->next) {
      add(call->name);
      s += ',';
    }
    s += "}\n";
  }
  return s;
}

// What reading and linking a table gave: its form, the messages, and the printed forest.
struct Outcome {
  std::string form;
  std::string err;
  std::string forest;
  std::string forest_err;

  bool operator==(const Outcome&) const = default;
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.err << "|" << o.forest_err << "\n" << o.form << "\n" << o.forest;
  }
};

// Returns the outcome of `table`, read with messages `err`, linked on `threads` threads and
// printed to depth `nest` - 2.
Outcome outcome_of(std::unique_ptr<DefTable> table, StringSink& err, std::size_t threads,
                   int nest) {
  Outcome o{exact_form(table.get()), err.str(), "", ""};
  if (table != nullptr) {
    StringSink out;
    StringSink forest_err;
    print_forest(link_calls(*table, threads), nest, tree_glyphs(false), 1, out, forest_err);
    o.forest = out.str();
    o.forest_err = forest_err.str();
  }
  return o;
}

Outcome one_thread(const std::string& text, int count, int nest = 6) {
  StringSink err;
  return outcome_of(testing::table_from(text, err, count), err, 1, nest);
}

Outcome on_threads(const std::string& text, int count, std::size_t threads, std::size_t stretch,
                   int nest = 6) {
  StringSink err;
  std::optional<std::unique_ptr<DefTable>> table =
      read_def_table_on_threads(text, count, kTestPath, threads, err, stretch);
  EXPECT_TRUE(table.has_value()) << "memory ran out";
  return outcome_of(table ? std::move(*table) : nullptr, err, threads, nest);
}

// Returns the text of an intermediate file made of any bytes: mostly call and definition
// lines of short names from a small pool, so that calls repeat, but also runs of distinct
// calls long enough for the list's hash set, calls before the first definition, lines of
// other first bytes, empty lines, NUL bytes, long lines of several pieces, and a last line
// without LF.
std::string random_file(std::mt19937& random) {
  const auto below = [&random](std::size_t n) { return random() % n; };
  const auto name = [&]() -> std::string {
    switch (below(12)) {
      case 0:
        return "";
      case 1:
        return std::string(77, 'l') + std::string(below(3), 'x');
      case 2:
        return std::string("a\0b", 3);
      case 3:
        return "c" + std::to_string(below(40));  // enough for lists past the linear search
      default:
        return std::string(1 + below(2), "ab*"[below(3)]);
    }
  };
  std::string text;
  const std::size_t lines = below(120);
  for (std::size_t k = 0; k < lines; ++k) {
    switch (below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
        text += "*" + name() + "\n";
        break;
      case 4:
        text += "\n";
        break;
      case 5:
        text += std::string(1, "#\t\0\x84x"[below(5)]) + name() + "\n";
        break;
      case 6: {  // a line of two to four pieces, whose later pieces may look like lines
        text += std::string(1, "* "[below(2)]) + std::string(78 + below(3), 'y');
        for (std::size_t piece = below(3); piece > 0; --piece) {
          text += std::string(1, "* \n"[below(3)]) + std::string(78, 'z');
        }
        text += "\n";
        break;
      }
      default:
        text += " " + name() + "\n";
        break;
    }
  }
  if (!text.empty() && below(4) == 0) text.pop_back();  // a last line without LF
  if (below(6) == 0) text += std::string(1, "* "[below(2)]) + name();
  return text;
}

TEST(ReadOnThreadsTest, GivesWhatOneThreadGivesForAnyBytes) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 100; ++round) {
    const std::string text = random_file(random);
    const int lines = definition_lines(text);
    for (const int count : {lines, lines - 1, lines + 1000}) {
      const Outcome expected = one_thread(text, count);
      for (const std::size_t threads : std::array<std::size_t, 3>{2, 3, 8}) {
        // Stretches of one line each, of a few lines, and of about a whole file.
        for (const std::size_t stretch : std::array<std::size_t, 5>{1, 2, 7, 40, 5000}) {
          ASSERT_EQ(on_threads(text, count, threads, stretch), expected)
              << "round " << round << " count " << count << " threads " << threads << " stretch "
              << stretch << "\n"
              << ::testing::PrintToString(text);
        }
      }
    }
  }
}

struct JoinCase {
  const char* what;
  std::string text;
  std::string expected;

  friend void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.what; }
};

class JoinStretchesTest : public ::testing::TestWithParam<JoinCase> {};

// Every line its own stretch: each call joins the list of a definition read on another
// thread.
TEST_P(JoinStretchesTest, EveryLineAStretch) {
  const JoinCase& c = GetParam();
  StringSink err;
  const std::unique_ptr<DefTable> table =
      read_def_table_on_threads(c.text, definition_lines(c.text), kTestPath, 4, err, 1).value();
  EXPECT_EQ(testing::read_form(table.get()), c.expected) << c.what;
  EXPECT_EQ(err.str(), "") << c.what;
}

std::string many_calls(int n, int repeat_every) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " c" + std::to_string(i % repeat_every) + "\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinStretchesTest,
    ::testing::Values(
        JoinCase{"repeats across stretches are dropped", "*f\n a\n b\n a\n c\n b\n", "f{a,b,c}"},
        JoinCase{"calls before the first definition are dropped", " x\n y\n*f\n x\n", "f{x}"},
        JoinCase{"a new definition starts a new list", "*f\n a\n*g\n a\n", "f{a} g{a}"},
        JoinCase{"a list long enough for its hash set", "*f\n" + many_calls(60, 20),
                 "f{c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19}"},
        JoinCase{"an empty file", "", ""}));

TEST(ReadOnThreadsTest, ALongListGoesOnInTheNextStretches) {
  // The first stretch ends in a list long enough for its hash set; the calls that open the
  // next stretches are tested against that set as it grows.
  const std::string head = "*f\n" + many_calls(20, 20);
  const std::string text = head + " c25\n c3\n c25\n c26\n*g\n c26\n";
  StringSink err;
  const std::unique_ptr<DefTable> table =
      read_def_table_on_threads(text, 2, kTestPath, 3, err, head.size()).value();
  EXPECT_EQ(testing::read_form(table.get()),
            "f{c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c25,c26} "
            "g{c26}");
  EXPECT_EQ(err.str(), "");
}

TEST(ReadOnThreadsTest, ATooManyDefinitionsMessageOnceWhereverTheyLie) {
  // Each stretch alone holds fewer than the count; together they hold one too many.
  const std::string text = "*a\n x\n*b\n*c\n y\n*d\n";
  StringSink err;
  EXPECT_EQ(read_def_table_on_threads(text, 3, kTestPath, 8, err, 1).value(), nullptr);
  EXPECT_EQ(err.str(), std::string(kTestPath) + " has illegal format");
}

TEST(ReadOnThreadsTest, LinksAcrossManyChunksAndStretchesAsOneThread) {
  // Enough calls for several chunks of nodes in every stretch, and for the binding to be
  // split among threads across the stretches' nodes.
  std::mt19937 random(2026);
  const std::string text = testing::random_table_text(random, 20000, 8);
  const int count = definition_lines(text);
  const Outcome expected = one_thread(text, count, 4);
  for (const std::size_t threads : std::array<std::size_t, 3>{2, 3, 8}) {
    EXPECT_EQ(on_threads(text, count, threads, text.size() / 5, 4), expected) << threads;
    EXPECT_EQ(on_threads(text, count, threads, 0, 4), expected) << threads;
  }
}

TEST(ReadOnThreadsTest, VisitsEveryCallOnceInOrderWhateverTheSplit) {
  std::mt19937 random(7);
  const std::string text = testing::random_table_text(random, 20000, 8);
  StringSink err;
  const std::unique_ptr<DefTable> table =
      read_def_table_on_threads(text, definition_lines(text), kTestPath, 3, err, text.size() / 7)
          .value();
  ASSERT_NE(table, nullptr);
  std::vector<const NameNode*> all;
  table->for_each_call([&all](const NameNode& call) { all.push_back(&call); });
  ASSERT_EQ(all.size(), table->call_count());
  for (const std::size_t parts : std::array<std::size_t, 5>{1, 2, 3, 5, 16}) {
    std::vector<const NameNode*> split;
    for (std::size_t part = 0; part < parts; ++part) {
      table->for_each_call_of_part(part, parts,
                                   [&split](const NameNode& call) { split.push_back(&call); });
    }
    EXPECT_EQ(split, all) << parts;
  }
}

class LoadIntermediateFileTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
};

TEST_F(LoadIntermediateFileTest, HoldsTheWholeFileFromItsFirstByte) {
  // Past the reader's own buffer, so that most bytes go straight into the memory held.
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    text += "*f" + std::to_string(i) + "\n g\n";
  }
  for (const std::string& content : {std::string(), std::string("*main\n puts"), text}) {
    Result<IntermediateFile> file = IntermediateFile::create((scratch_.path() / "t.tmp").string());
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(file->append([&content](ByteSink& sink) { sink.write(content); }),
              AppendResult::kWritten);
    for (const std::size_t threads : std::array<std::size_t, 2>{1, 3}) {
      const std::optional<FileContents> loaded = load_intermediate_file(*file, threads);
      ASSERT_TRUE(loaded.has_value());
      EXPECT_TRUE(loaded->bytes() == content) << content.size();
    }
    EXPECT_TRUE(file->remove());
  }
}

// Another program may write to the file meanwhile: the bytes loaded are the file's as it
// stands, whether it has grown or shrunk since the last append.
#if !defined(_WIN32)
TEST_F(LoadIntermediateFileTest, HoldsWhatTheFileHoldsWhenSomeoneElseChangedIt) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    text += "*f" + std::to_string(i) + "\n g\n";
  }
  const std::string path = (scratch_.path() / "t.tmp").string();
  for (const std::size_t size : {text.size() + 5, text.size() - 1, std::size_t{100}}) {
    Result<IntermediateFile> file = IntermediateFile::create(path);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(file->append([&text](ByteSink& sink) { sink.write(text); }), AppendResult::kWritten);
    const std::string changed = (text + "*more").substr(0, size);
    std::filesystem::resize_file(path, std::min(size, text.size()));
    if (size > text.size()) {
      std::ofstream(path, std::ios::binary | std::ios::app) << changed.substr(text.size());
    }
    for (const std::size_t threads : std::array<std::size_t, 2>{2, 3}) {
      const std::optional<FileContents> loaded = load_intermediate_file(*file, threads);
      ASSERT_TRUE(loaded.has_value());
      EXPECT_TRUE(loaded->bytes() == changed) << size << " bytes, " << threads << " threads";
    }
    EXPECT_TRUE(file->remove());
  }
}
#endif

}  // namespace
}  // namespace corvane
