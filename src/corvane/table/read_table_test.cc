/*
 * Tests that reading an intermediate file back gives the expected definitions and call lists
 * before any linking. Most tests pass text to table_from and compare read_form of the table with a
 * literal string. A seeded random test compares it instead with a slow, simple model,
 * read_form_by_walk, so that long lists are checked independently of OpenCallList. The fixture at
 * the end writes real files in a scratch directory and calls read_intermediate_file on them, which
 * brings rewinding, the path in messages and a replaced path into play.
 */
#include "corvane/table/read_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/intermediate_file.h"
#include "support/test_tables.h"
#include "test_support.h"

namespace corvane {
namespace {

using testing::kTestPath;
using testing::random_table_text;
using testing::read_form;
using testing::table_from;

struct ReadCase {
  const char* what;
  std::string text;
  int count;  // negative: as many as the text has definition lines
  // In the notation of read_form: definitions in file order, separated by spaces, each with its
  // calls in braces, as in "f{b,a,c} g{}". An empty name shows as <> and a null table as null.
  std::string expected;
  std::string expected_err;

  // GoogleTest finds this by argument-dependent lookup and prints the case's title instead of the
  // raw bytes of the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }
};

class ReadTableTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTableTest, BuildsTheRawCallGraph) {
  const ReadCase& c = GetParam();
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(c.text, err, c.count);
  EXPECT_EQ(read_form(table.get()), c.expected) << c.what;
  EXPECT_EQ(err.str(), c.expected_err) << c.what;
}

// The two names lie on either side of the cut: 77 bytes are kept whole, and the 78th is dropped.
// Their different letters keep a cut k78 from equalling k77.
const std::string k77(77, 'x');
const std::string k78(78, 'y');
const std::string kIllegal = std::string(kTestPath) + " has illegal format";

// The text with NUL bytes is given its length, 19, because a string built from the bare literal
// would end at the first NUL. Its call "e\0f" is cut to "e", so the later "e" is a repeat, and its
// last line starts with NUL, which is neither marker, so it is dropped. In the case of
// continuation pieces the count is 1, so a remainder taken for a second definition would turn the
// result into null.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTableTest,
    ::testing::Values(
        ReadCase{"duplicates dropped, first-call order kept", "*f\n b\n a\n b\n c\n b\n", -1,
                 "f{b,a,c}", ""},
        ReadCase{"a body without calls", "*f\n*g\n h\n", -1, "f{} g{h}", ""},
        ReadCase{"calls join the definition read last, across what were files",
                 "*a\n x\n*b\n y\n y\n x\n", -1, "a{x} b{y,x}", ""},
        ReadCase{"two definitions of one name stay apart", "*f\n a\n*f\n b\n a\n", -1,
                 "f{a} f{b,a}", ""},
        ReadCase{"empty file, count 0", "", 0, "", ""},
        ReadCase{"fewer definitions than the count", "*a\n b\n", 5, "a{b}", ""},
        ReadCase{"a definition line too many", "*a\n b\n*c\n", 1, "null", kIllegal},
        ReadCase{"any definition line with count 0", "*a\n", 0, "null", kIllegal},
        ReadCase{"call lines before the first definition", " x\n y\n*f\n z\n x\n", -1, "f{z,x}",
                 ""},
        ReadCase{"lines with other first bytes", "*f\n\n#x\n\ty\nz\n\x84g\n a\n", -1, "f{a}", ""},
        ReadCase{"a 77-byte name arrives whole", "*" + k77 + "\n " + k77 + "\n", -1,
                 k77 + "{" + k77 + "}", ""},
        ReadCase{"a 78-byte name is cut to 77", "*" + k78 + "\n " + k78 + "z\n b\n", -1,
                 k78.substr(0, 77) + "{" + k78.substr(0, 77) + ",b}", ""},
        ReadCase{"continuation pieces are skipped whatever they start with",
                 "*" + k78 + "*abc\n " + k78 + " zz" + std::string(76, 'w') + " q\n", 1,
                 k78.substr(0, 77) + "{" + k78.substr(0, 77) + "}", ""},
        ReadCase{"a final call line without line end", "*main\n foo", -1, "main{foo}", ""},
        ReadCase{"a final definition line without line end", "*f\n a\n*gh", -1, "f{a} gh{}", ""},
        ReadCase{"a final long line without line end", "*" + k78 + "q", -1,
                 k78.substr(0, 77) + "{}", ""},
        ReadCase{"a final line that is only a marker", "*f\n ", -1, "f{<>}", ""},
        ReadCase{"empty names are names", "*\n \n a\n \n", -1, "<>{<>,a}", ""},
        ReadCase{"a NUL ends a name", std::string("*ab\0cd\n e\0f\n e\n\0 g\n", 19), -1, "ab{e}",
                 ""},
        ReadCase{"names are case-sensitive", "*f\n A\n a\n A\n", -1, "f{A,a}", ""}));

TEST(ReadTableTest, NodesStartUnlinked) {
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from("*f\n a\n b\n*g\n", err);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->definitions().size(), 2U);
  const NameNode* f = table->definitions()[0];
  // Null although g follows: definitions are held in slots, and next chains only the calls of one
  // list.
  EXPECT_EQ(f->next, nullptr);
  for (const NameNode* call = f->children; call != nullptr; call = call->next) {
    // A call that isn't linked yet holds MARK, not null, whereas a definition without calls, such
    // as g below, has null children.
    EXPECT_EQ(call->children, MARK);
  }
  EXPECT_EQ(table->definitions()[1]->children, nullptr);
  // Names are kept NUL-terminated.
  EXPECT_EQ(f->children->name.data()[f->children->name.size()], '\0');
}

// Returns read_form() of `text` worked out line by line, each call searched for in its
// list from the head; the lines of random_table_text() are short enough for this.
std::string read_form_by_walk(const std::string& text) {
  // A vector rather than a map, so that two definitions of one name stay apart and file order is
  // kept.
  std::vector<std::pair<std::string, std::vector<std::string>>> defs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Each line must hold at least its first byte, since substr(1) throws std::out_of_range on an
    // empty string; a lone marker gives an empty name.
    const std::string name = line.substr(1, kMaxName);
    // Any first byte other than '*' counts as a call here, while the reader skips unknown markers,
    // so the model suits only texts made of definition and call lines.
    if (line[0] == '*') {
      defs.push_back({name, {}});
    } else if (!defs.empty()) {
      std::vector<std::string>& calls = defs.back().second;
      if (std::find(calls.begin(), calls.end(), name) == calls.end()) calls.push_back(name);
    }
  }
  std::string s;
  for (const auto& [name, calls] : defs) {
    // A definition written earlier leaves at least its braces in s, so s is empty only before the
    // first one.
    if (!s.empty()) s += ' ';
    s += testing::shown(name) + '{';
    for (std::size_t i = 0; i < calls.size(); ++i)
      s += (i > 0 ? "," : "") + testing::shown(calls[i]);
    s += '}';
  }
  return s;
}

TEST(ReadTableTest, DropsRepeatedCallsOfLongListsLikeTheWalk) {
  std::mt19937 random(1992);
  // The last two arguments grow from 1 and 4 in round 0 to 5 and 299 in round 59, so short and
  // long lists are both covered.
  for (int round = 0; round < 60; ++round) {
    // Up to a few hundred calls per body, so that lists pass the length at which their
    // names go into a hash set, and some bodies repeat one name many times.
    const std::string text = random_table_text(random, 1 + round % 5, 4 + round * 5);
    StringSink err;
    const std::unique_ptr<DefTable> table = table_from(text, err);
    ASSERT_EQ(read_form(table.get()), read_form_by_walk(text)) << text;
  }
}

class ReadIntermediateFileTest : public ::testing::Test {
 protected:
  // Returns the intermediate file `name` in the scratch directory, holding `text`.
  IntermediateFile file_with(const std::string& name, std::string_view text) const {
    Result<IntermediateFile> file = IntermediateFile::create((dir_ / name).string());
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so can't be
    // used in a function that returns one.
    EXPECT_TRUE(file.ok());
    EXPECT_EQ(file->append([text](ByteSink& sink) { sink.write(text); }), AppendResult::kWritten);
    // The explicit move is needed because *file is not itself a local variable, so the return
    // would not move from it unasked.
    return std::move(*file);
  }

  // Must stay declared before dir_, whose initialiser calls scratch_.path(): members are
  // initialised in order of declaration.
  testing::ScratchDir scratch_;
  const std::filesystem::path& dir_ = scratch_.path();
};

// The second read must start from the first byte again; one that went on from the end of the first
// would find no definitions.
TEST_F(ReadIntermediateFileTest, ReadsTheFileFromItsStartEachTime) {
  IntermediateFile file = file_with("cvn19921.018", "*main\n puts\n show\n*show\n");
  StringSink err;
  EXPECT_EQ(read_form(read_intermediate_file(file, 2, err).get()), "main{puts,show} show{}");
  EXPECT_EQ(read_form(read_intermediate_file(file, 2, err).get()), "main{puts,show} show{}");
  EXPECT_EQ(err.str(), "");
}

TEST_F(ReadIntermediateFileTest, NamesThePathOfAFileWithTooManyDefinitions) {
  IntermediateFile file = file_with("t.tmp", "*a\n*b\n");
  StringSink err;
  EXPECT_EQ(read_intermediate_file(file, 1, err), nullptr);
  EXPECT_EQ(err.str(), file.path() + " has illegal format");
}

#if !defined(_WIN32)  // links made by symlink() are a POSIX matter
TEST_F(ReadIntermediateFileTest, ReadsItsOwnFileWhateverThePathNamesByNow) {
  IntermediateFile file = file_with("t.tmp", "*mine\n");
  // The other file holds a valid definition, so a reader that reopened the path would succeed and
  // show theirs{} instead of failing unnoticed.
  const std::string other = scratch_.write("other", "*theirs\n");
  std::filesystem::remove(file.path());
  std::filesystem::create_symlink(other, file.path());
  StringSink err;
  EXPECT_EQ(read_form(read_intermediate_file(file, 1, err).get()), "mine{}");
  EXPECT_FALSE(file.remove()) << "the link in its place is not deleted";
  EXPECT_TRUE(std::filesystem::is_symlink(file.path()));
  EXPECT_EQ(err.str(), "");
}
#endif

}  // namespace
}  // namespace corvane
