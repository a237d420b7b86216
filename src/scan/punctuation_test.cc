#include "scan/punctuation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "scan/comments.h"
#include "support/source_texts.h"

namespace corvane {
namespace {

using namespace std::string_view_literals;

struct Folding {
  std::string_view in;   // as the comment and literal pass leaves it
  std::string_view out;  // the same length
};

const Folding kFoldings[] = {
    {"p->next", "p,,next"},
    {"a.b", "a,b"},
    {"x[i]", "x,i,"},
    {"1.5e+3", "1,5e,3"},
    {"f(a, b)", "f(a, b)"},
    {"!%&*+,-./:;<=>?[]^|~", ",,,,,,,,,,,,,,,,,,,,"},
    {"a\tb\nc", "a b c"},
    {"#include <stdio.h>\nint main()", "                   int main()"},
    {"#a\n#b\nx", "      x"},  // two directive lines in a row
    {"x\n#define A", "x          "},
    {"a # b\nc", "a     c"},  // a `#` in the middle of a line
    {"#define A(x) (x)\n{", "                 {"},
    {"\x0C\r$@\\`\x7F\x80\xFF", "\x0C\r$@\\`\x7F\x80\xFF"},
};

TEST(FoldPunctuationTest, FoldsPunctuatorsAndBlanksLinesAndDirectives) {
  for (const Folding& f : kFoldings) {
    SourceText text = testing::source_text_of(f.in);
    fold_punctuation(text);
    EXPECT_EQ(std::string_view(text.bytes.get(), text.length + 1), std::string(f.out) + '\0')
        << ::testing::PrintToString(std::string(f.in));
  }
}

TEST(FoldPunctuationTest, LeavesEveryOtherByteAlone) {
  std::string in;
  for (int b = 1; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    if (c != '\t' && c != '\n' && c != '#' &&
        std::string_view("!%&*+,-./:;<=>?[]^|~").find(c) == std::string_view::npos) {
      in += c;
    }
  }
  ASSERT_EQ(in.size(), 255u - 23u);
  SourceText text = testing::source_text_of(in);
  fold_punctuation(text);
  EXPECT_EQ(text.live(), in);
}

// Directives as the first two passes meet them together: splices and comments can make a
// directive line longer than its line on screen.
struct Directive {
  std::string_view in;  // as loaded
  std::string_view out;
};

const Directive kDirectives[] = {
    {"#define A 1 // c\nint f(void)\ng", "                             g"},
    {"#define M(a) \\\n  f(a); \\\n  g(a)\nint h;", "                                int h,"},
    {"#if 1 /* a\nb */\nx", "                x"},
    {"#define S \"{\" /* } */\nf", "                      f"},
    {"# \\\n\n{", "     {"},
};

TEST(FoldPunctuationTest, BlanksDirectivesWithTheirSplicesAndComments) {
  for (const Directive& d : kDirectives) {
    SourceText text = testing::source_text_of(d.in);
    blank_comments_and_literals(text, false);
    fold_punctuation(text);
    EXPECT_EQ(text.live(), d.out) << ::testing::PrintToString(std::string(d.in));
    EXPECT_EQ(text.length, d.in.size());
  }
}

TEST(FoldPunctuationTest, StopsAtTheFirstNul) {
  SourceText text = testing::source_text_of("a;\0;#\n"sv);
  fold_punctuation(text);
  EXPECT_EQ(std::string_view(text.bytes.get(), text.length + 1), "a,\0;#\n\0"sv);
}

}  // namespace
}  // namespace corvane
