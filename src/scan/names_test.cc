#include "scan/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "scan/keywords.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Extraction {
  std::string_view text;  // as the structure filter leaves it
  std::string_view lines;
  int defined;
};

const Extraction kExtractions[] = {
    // An old-style main whose body calls add, atoi and show (each line end is a blank).
    {"  "
     "    main  "
     "{ "
     "    if "
     "                add atoi "
     "    while           show  "
     "}",
     "*main\n add\n atoi\n show\n", 1},
    // A structure, an initialiser using a macro, and a function returning a function pointer.
    {"             {           } "
     "               { MAKE          } "
     "void "
     "{ "
     "    reset "
     "} ",
     " MAKE\n reset\n", 0},
    {"", "", 0},
    {"      ", "", 0},
    {"{ a }", " a\n", 0},
    {"f { If integer do_it do while }", "*f\n If\n integer\n do_it\n", 1},
    {"f { g g } f { }", "*f\n g\n g\n*f\n", 2},
    {"x y f{g}", "*f\n g\n", 1},         // names at the outermost level write nothing
    {"int { g }", " g\n", 0},            // a keyword before '{' makes no definition
    {"} f {   { h } }", "*f\n h\n", 1},  // after an unmatched '}' the body is depth 0
    {"} f { g }", "*f\n", 1},
    {"f { g", "*f\n g\n", 1},                          // a text that ends inside a block
    {"f { \x95\\\r\x01 }", "*f\n \x95\\\r\x01\n", 1},  // every byte of a name goes as it is
};

TEST(EmitNamesTest, WritesDefinitionAndCallLines) {
  for (const Extraction& e : kExtractions) {
    const SourceText text = make_source_text(e.text);
    StringSink out;
    EXPECT_EQ(emit_names(text, out), e.defined) << ::testing::PrintToString(std::string(e.text));
    EXPECT_EQ(out.str(), e.lines) << ::testing::PrintToString(std::string(e.text));
  }
}

TEST(EmitNamesTest, NoKeywordEverBecomesALine) {
  std::string text = "f {";
  for (const std::string_view keyword : KeywordTable) {
    text += ' ';
    text += keyword;
  }
  text += " }";
  StringSink out;
  EXPECT_EQ(emit_names(make_source_text(text), out), 1);
  EXPECT_EQ(out.str(), "*f\n");
}

TEST(EmitNamesTest, CountsTheLinesSentEvenWhenTheyCantBeWritten) {
  testing::FailingSink out;
  EXPECT_EQ(emit_names(make_source_text("main { puts show } show { } exit { }"), out), 3);
  EXPECT_FALSE(out.flush());
}

TEST(EmitNameTest, WritesOneLineUnlessTheTokenIsEmptyOrAKeyword) {
  StringSink out;
  EXPECT_EQ(emit_name("main", '{', out), 1);
  EXPECT_EQ(emit_name("puts", '}', out), 0);
  EXPECT_EQ(emit_name("show", '\0', out), 0);
  EXPECT_EQ(emit_name("", '{', out), 0);
  EXPECT_EQ(emit_name("while", '{', out), 0);
  EXPECT_EQ(out.str(), "*main\n puts\n show\n");
}

TEST(KeywordTableTest, HoldsTheThirtyTwoKeywordsInAlphabeticalOrder) {
  EXPECT_TRUE(std::is_sorted(KeywordTable.begin(), KeywordTable.end()));
  EXPECT_EQ(std::set<std::string_view>(KeywordTable.begin(), KeywordTable.end()).size(), 32u);
  for (const std::string_view keyword : KeywordTable) EXPECT_TRUE(is_keyword(keyword)) << keyword;
  for (const std::string_view name :
       {"If", "INT", "integer", "do_it", "whil", "sizeof_", "", "d", "voidx", "main"}) {
    EXPECT_FALSE(is_keyword(name)) << name;
  }
}

class ExtractNamesTest : public ::testing::Test {
 protected:
  static std::string read(const fs::path& path) { return testing::read_bytes(path); }

  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
  StringSink err_;
};

TEST_F(ExtractNamesTest, AppendsTheLinesOfEachTextInTurn) {
  const std::string path = (dir_ / "cvn19921.018").string();
  std::ofstream(path) << "*old\n";
  EXPECT_EQ(extract_names(make_source_text("main { puts show }"), path, err_), 1);
  EXPECT_EQ(extract_names(make_source_text("  "), path, err_), 0);
  EXPECT_EQ(extract_names(make_source_text("show { } { x }"), path, err_), 1);
  EXPECT_EQ(read(path), "*old\n*main\n puts\n show\n*show\n x\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ExtractNamesTest, CreatesAMissingFileOwnerOnly) {
  const fs::path path = dir_ / "new.tmp";
  EXPECT_EQ(extract_names(make_source_text(""), path.string(), err_), 0);
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExtractNamesTest, LinesThatCantAllBeWrittenLeaveNoneBehind) {
  const std::string path = (dir_ / "cvn19921.018").string();
  std::ofstream(path) << "*old\n";
  std::string body = "big {";
  for (int i = 0; i < 40; ++i) body += " call" + std::to_string(i);
  body += " }";
  {
    const testing::FileSizeLimit limit(64);
    EXPECT_EQ(extract_names(make_source_text(body), path, err_), kCantWrite);
    EXPECT_EQ(extract_names(make_source_text("f { g }"), path, err_), 1) << "small texts fit";
  }
  EXPECT_EQ(read(path), "*old\n*f\n g\n");
  EXPECT_EQ(err_.str(), "    can't write " + path + "\n");
}

TEST_F(ExtractNamesTest, OneFileHeldOpenAcrossTextsCutsBackAFailedOneAndGoesOn) {
  const std::string path = (dir_ / "cvn19921.018").string();
  std::ofstream(path) << "*old\n";
  std::string body = "big {";
  for (int i = 0; i < 40; ++i) body += " call" + std::to_string(i);
  body += " }";
  NameFile names(path);
  EXPECT_EQ(names.append(make_source_text("main { puts }"), err_), 1);
  {
    const testing::FileSizeLimit limit(64);
    EXPECT_EQ(names.append(make_source_text(body), err_), kCantWrite);
    EXPECT_EQ(names.append(make_source_text("f { g }"), err_), 1) << "small texts fit";
  }
  EXPECT_EQ(names.append(make_source_text("h { }"), err_), 1);
  EXPECT_EQ(read(path), "*old\n*main\n puts\n*f\n g\n*h\n");
  EXPECT_EQ(err_.str(), "    can't write " + path + "\n");
}

TEST_F(ExtractNamesTest, CantCreateInAMissingDirectoryOrOverADirectory) {
  fs::create_directory(dir_ / "sub");
  for (const fs::path& path : {dir_ / "none" / "x.tmp", dir_ / "sub"}) {
    StringSink err;
    EXPECT_EQ(extract_names(make_source_text("f { g }"), path.string(), err), kCantCreate);
    EXPECT_EQ(err.str(), "can't create " + path.string() + "\n");
  }
}

}  // namespace
}  // namespace corvane
