#include "scan/comments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/source_texts.h"

namespace corvane {
namespace {

using namespace std::string_view_literals;

struct Blanking {
  std::string_view in;
  std::string_view out;  // the same length: only blanks are written
  bool c_switch = false;
};

const Blanking kBlankings[] = {
    {"a /* x */ b", "a         b"},
    {"/*/ f(); */x", "           x"},  // `/*/` does not close
    {"/**/f", "    f"},
    {"/* a /* b */ c */", "             c */"},  // no nesting
    {"a /* open\nf();", "a             "},
    {"/*", "  "},
    {"a/", "a/"},
    {"x = 1; // f();\ng();", "x = 1;         g();"},  // the line end goes too
    {"// a \\\nf();", "       f();"},                 // a `\` does not carry the comment on
    {"x; // f();\ng();", "x; // f();\ng();", true},
    {"/* a */ // b\n", "        // b\n", true},
    {"/* // */ f();", "         f();"},
    {"// /* \nf(); */", "       f(); */"},
    {"s = \"a\\\"b\"; f();", "s =       ; f();"},  // an escaped quote
    {"\"a\\\\\" f()", "      f()"},                // an escaped backslash before the quote
    {"c = '\"'; f();", "c =    ; f();"},
    {"'\\''x", "    x"},
    {"a \"b\nc\n\"d", "a       d"},  // a literal runs across lines
    {"f(\"abc\n", "f(     "},
    {"#error don't\nint f() { }\n'x", "#error don                x"},
    {"\"/*\" f();", "     f();"},
    {"/* \" */ f();", "        f();"},
    {"\"a\\\nb\" f", "       f"},
    {"\"\x95\\\" f()", "     f()"},        // 0x95 0x5C is one character
    {"\"\x95\" f(); \"x", "          x"},  // a lead byte takes the quote as its trail byte
    {"\"ab\\", "    "},                    // a `\` as the last byte
    {"'\x81", "  "},                       // a lead byte as the last byte
    {"\x95/* c */x", "\x95       x"},      // no lead bytes outside literals
    {"a\\\nb", "a  b"},                    // a line splice
    {"a\\ \nb", "a\\ \nb"},
    {"a\\\rb", "a\\\rb"},
    {"\\\n#define A 1\\\n  2\n", "  #define A 1    2\n"},
};

TEST(BlankCommentsAndLiteralsTest, BlanksEveryByteOfEachConstruct) {
  for (const Blanking& b : kBlankings) {
    SourceText text = testing::source_text_of(b.in);
    blank_comments_and_literals(text, b.c_switch);
    EXPECT_EQ(std::string_view(text.bytes.get(), text.length + 1), std::string(b.out) + '\0')
        << ::testing::PrintToString(std::string(b.in)) << (b.c_switch ? " with -c" : "");
  }
}

TEST(BlankCommentsAndLiteralsTest, ALiteralGoesOnOnlyAfterALeadByte) {
  // Lead bytes are 0x81-0x9F and 0xE0-0xFC; after one, the quote is a trail byte.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    std::string in = "\"?\"x\"";
    in[1] = static_cast<char>(b);
    SourceText text = testing::source_text_of(in);
    blank_comments_and_literals(text, false);
    EXPECT_EQ(text.live(), lead ? "     " : "   x ") << "byte " << b;
  }
}

TEST(BlankCommentsAndLiteralsTest, StopsAtTheFirstNul) {
  SourceText text = testing::source_text_of("a/*\0*/\"b\""sv);
  blank_comments_and_literals(text, false);
  EXPECT_EQ(std::string_view(text.bytes.get(), text.length + 1), "a  \0*/\"b\"\0"sv);
}

}  // namespace
}  // namespace corvane
