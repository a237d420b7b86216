#include "scan/names.h"
#include "corvane/table/name_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "scan/keywords.h"
#include "support/source_texts.h"
#include "test_support.h"

namespace corvane {
namespace {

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
    const SourceText text = testing::source_text_of(e.text);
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
  EXPECT_EQ(emit_names(testing::source_text_of(text), out), 1);
  EXPECT_EQ(out.str(), "*f\n");
}

TEST(EmitNamesTest, CountsTheLinesSentEvenWhenTheyCantBeWritten) {
  testing::FailingSink out;
  EXPECT_EQ(emit_names(testing::source_text_of("main { puts show } show { } exit { }"), out), 3);
  EXPECT_FALSE(out.flush());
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

}  // namespace
}  // namespace corvane
