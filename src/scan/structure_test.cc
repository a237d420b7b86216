#include "scan/structure.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scan/tokens.h"
#include "support/source_texts.h"

namespace corvane {
namespace {

using namespace std::string_view_literals;

// Joins lines with the one blank that each line feed has become by now.
std::string join(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const std::string_view line : lines) {
    if (!text.empty() || &line != lines.data()) text += ' ';
    text += line;
  }
  return text;
}

// Pads each line of `out` with blanks to the length of its line in `in`, then joins them.
std::string join_padded(const std::vector<std::string_view>& in,
                        const std::vector<std::string_view>& out) {
  std::vector<std::string> padded;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::string line(i < out.size() ? out[i] : "");
    line.resize(in[i].size(), ' ');
    padded.push_back(line);
  }
  return join({padded.begin(), padded.end()});
}

std::string filtered(std::string_view in) {
  SourceText text = testing::source_text_of(in);
  filter_structure(text);
  EXPECT_EQ(text.length, in.size());
  EXPECT_EQ(text.bytes[text.length], '\0');
  return std::string(text.bytes.get(), text.length);
}

TEST(FilterStructureTest, KeepsTheDefinitionOfAnOldStyleMain) {
  const std::vector<std::string_view> in = {
      "int add(int a, int b),",
      "static int total , 0,",
      "int main(argc, argv)",
      "int argc, char ,,argv,",
      "{",
      "    if (argc , 1)",
      "        total , add(atoi(argv,1,), 2),",
      "    while (total) { show(total), total,,, }",
      "    return 0,",
      "}",
  };
  const std::vector<std::string_view> out = {
      "",
      "",
      "    main",
      "",
      "{",
      "    if",
      "                add atoi",
      "    while           show",
      "",
      "}",
  };
  EXPECT_EQ(filtered(join(in)), join_padded(in, out));
}

TEST(FilterStructureTest, KeepsOutermostBracesOfStructuresInitialisersAndPointerFunctions) {
  const std::vector<std::string_view> in = {
      "struct point { int x, y, },",
      "long table,, , { MAKE(1, 2), 3 },",
      "void (,handler(int sig))(int)",
      "{",
      "    reset(sig),",
      "}",
      "int tail(void)",
  };
  const std::vector<std::string_view> out = {
      "             {           }",
      "               { MAKE          }",
      "void",
      "{",
      "    reset",
      "}",
      "",
  };
  EXPECT_EQ(filtered(join(in)), join_padded(in, out));
}

struct Case {
  std::string_view in;
  std::string_view out;  // trailing blanks left out
};

const Case kCases[] = {
    {"f (a) (b), x,", "f"},
    {"f(a)(b), x,", ""},
    {"int (,fp)(int), x,", ""},
    {"F(a)) { g(h(x)), }", "F     { g h      }"},
    {"F(a)) { g(), }", ""},
    {"f(),{ g(), }", "    { g    }"},
    {"abc", ""},
    {"f(a", ""},
    {"f(a) ", "f"},  // groups followed by blanks and the end
    {"f(a)", ""},    // the last ')' is the last byte
    {"", ""},
    {"   ", ""},
    {"(a) x", ""},                               // an empty token before the group: no name to keep
    {"f() { p,,fn(x), }", "f   {    fn     }"},  // a member function call
    {"f() { { g(), } h { }, }", "f   {   g             }"},  // nested braces go
    {"} f(a) { g(b), { h(c), } }", "} f    {       { h     } }"},
    {"} f(a) { g(b) { h(c), } }", "} f    { g    { h     } }"},
    {"f() \x95\\ \r(x) { }", "f      \r    { }"},  // any byte can make a name
};

TEST(FilterStructureTest, SmallCases) {
  for (const Case& c : kCases) {
    std::string out(c.out);
    out.resize(c.in.size(), ' ');
    EXPECT_EQ(filtered(c.in), out) << ::testing::PrintToString(std::string(c.in));
  }
}

TEST(FilterStructureTest, StopsAtTheFirstNul) {
  SourceText text = testing::source_text_of("x, \0y,"sv);
  filter_structure(text);
  EXPECT_EQ(std::string_view(text.bytes.get(), text.length + 1), "   \0y,\0"sv);
}

TEST(ConsumeParenGroupsTest, ReturnsWhereTheMainLoopGoesOn) {
  struct Walk {
    std::string_view in;
    std::size_t token;
    std::size_t open;
    std::size_t next;
    std::string_view out;
  };
  const Walk walks[] = {
      {"f(a)(b) {", 0, 1, 1, "f  )  ) {"},  // the name stays; each closing ')' is left
      {"f(a)(b) ,x", 0, 1, 9, "         x"},
      {"f(a)) (b) x", 0, 1, 1, "f  )) (b) x"},  // below zero nothing is blanked
      {"f(a", 0, 1, 3, "   "},
      {"  (a),", 2, 2, 6, "      "},
  };
  for (const Walk& w : walks) {
    SourceText text = testing::source_text_of(w.in);
    EXPECT_EQ(consume_paren_groups(text.with_terminator(), w.token, w.open), w.next) << w.in;
    EXPECT_EQ(text.live(), w.out) << w.in;
  }
}

TEST(TokensTest, SkipSpacesAndScanTokenStopAtTheirBytes) {
  const std::string_view text("  ab\tc(d)e,f{g}h \x01\x80i\0j"sv);
  const std::span<const char> bytes(text.data(), text.size() + 1);
  EXPECT_EQ(skip_spaces(bytes, 0), 2u);
  EXPECT_EQ(skip_spaces(bytes, 2), 2u);
  EXPECT_EQ(scan_token(bytes, 2), 6u);  // a tab belongs to the token
  EXPECT_EQ(scan_token(bytes, 6), 6u);
  EXPECT_EQ(scan_token(bytes, 7), 8u);
  EXPECT_EQ(scan_token(bytes, 9), 10u);
  EXPECT_EQ(scan_token(bytes, 11), 12u);
  EXPECT_EQ(scan_token(bytes, 13), 14u);
  EXPECT_EQ(scan_token(bytes, 15), 16u);
  EXPECT_EQ(scan_token(bytes, 17), 20u);  // control and high bytes too; the NUL ends it
  EXPECT_EQ(skip_spaces(bytes, 20), 20u);
}

TEST(TokensTest, BlankRangeDoesNothingUnlessStartIsBeforeEnd) {
  std::string bytes = "abcdef";
  blank_range(bytes, 1, 3);
  EXPECT_EQ(bytes, "a  def");
  blank_range(bytes, 4, 4);
  blank_range(bytes, 5, 4);
  EXPECT_EQ(bytes, "a  def");
}

}  // namespace
}  // namespace corvane
