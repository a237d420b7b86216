/*
 * Checks the lexer by turning its tokens into one line of text and comparing that with an expected
 * line, so kind, spelling, position and flags are tested together. A table of snippets covers the
 * token rules, splices and directives. Two further tests look at what the rendered line cannot
 * show: where a spliced token's text is kept, and that arbitrary bytes still give tokens.
 */
#include "corvane_graph/reader/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace corvane::reader {
namespace {

// Each token as KIND:TEXT@LINE:COLUMN, with ^ when first on its line and _ after a blank,
// joined by spaces. Kinds: i n s c p o # (directive) $ (its end).
std::string render(const Lexed& lexed) {
  std::string out;
  for (const Token& t : lexed.tokens) {
    if (!out.empty()) out += ' ';
    // Indexed by the numeric value of the kind, so the letters must stay in the order of
    // TokenKind; a new kind put in the middle would shift the letters after it.
    constexpr std::string_view kKinds = "inscpo#$BNE";
    out += kKinds[static_cast<std::size_t>(t.kind)];
    out += ':';
    out += t.text;
    out += '@' + std::to_string(t.line) + ':' + std::to_string(t.column);
    if (t.line_start) out += '^';
    if (t.space_before) out += '_';
  }
  return out;
}

struct Case {
  std::string_view text;
  std::string_view tokens;
};

TEST(Lexer, TokensOfSnippets) {
  // Columns count from 1 on the line on disk. In the last case, "#if 1 // c", the ten bytes before
  // the line feed put the directive's end at column 11, after the comment. In the "# if X" case
  // the && after the splice is at 2:3 with '_' but no '^', because a splice does not start a new
  // line.
  const Case cases[] = {
      {"", ""},
      {"int x;", "i:int@1:1^ i:x@1:5_ p:;@1:6"},
      {"a\n  b", "i:a@1:1^ i:b@2:3^_"},
      {"f(/* c\n */ x) // y\nz", "i:f@1:1^ p:(@1:2 i:x@2:5^_ p:)@2:6 i:z@3:1^"},
      {"/* open", ""},
      {"$a_1 \xc3\xa9t\xc3\xa9", "i:$a_1@1:1^ i:\xc3\xa9t\xc3\xa9@1:6_"},
      {"1e+5 0x1p-3 .5 1.0f 1e+-2 1+2",
       "n:1e+5@1:1^ n:0x1p-3@1:6_ n:.5@1:13_ n:1.0f@1:16_ n:1e+@1:21_ p:-@1:24 n:2@1:25 "
       "n:1@1:27_ p:+@1:28 n:2@1:29"},
      {R"("a\"b" 'x' '\'' L"w" u8"v" U'c' u"" Lx)",
       R"(s:"a\"b"@1:1^ c:'x'@1:8_ c:'\''@1:12_ s:L"w"@1:17_ s:u8"v"@1:22_ c:U'c'@1:28_ )"
       R"(s:u""@1:33_ i:Lx@1:37_)"},
      {"\"open\nx 'y\nz", "s:\"open@1:1^ i:x@2:1^ c:'y@2:3_ i:z@3:1^"},
      {"a...b->c++ --d<<=e>>=f<=g>=h==i!=j&&k||l+=m-=n*=o/=p%=q&=r^=s|=t<<u>>v",
       "i:a@1:1^ p:...@1:2 i:b@1:5 p:->@1:6 i:c@1:8 p:++@1:9 p:--@1:12_ i:d@1:14 p:<<=@1:15 "
       "i:e@1:18 p:>>=@1:19 i:f@1:22 p:<=@1:23 i:g@1:25 p:>=@1:26 i:h@1:28 p:==@1:29 i:i@1:31 "
       "p:!=@1:32 i:j@1:34 p:&&@1:35 i:k@1:37 p:||@1:38 i:l@1:40 p:+=@1:41 i:m@1:43 "
       "p:-=@1:44 i:n@1:46 p:*=@1:47 i:o@1:49 p:/=@1:50 i:p@1:52 p:%=@1:53 i:q@1:55 "
       "p:&=@1:56 i:r@1:58 p:^=@1:59 i:s@1:61 p:|=@1:62 i:t@1:64 p:<<@1:65 i:u@1:67 "
       "p:>>@1:68 i:v@1:70"},
      {"a..b", "i:a@1:1^ p:.@1:2 p:.@1:3 i:b@1:4"},
      {"@`\\", "o:@@1:1^ o:`@1:2 o:\\@1:3"},
      // Splices: joined anywhere, lines counted.
      {"ab\\\ncd e", "i:abcd@1:1^ i:e@2:4_"},
      {"a \\\n b\nc", "i:a@1:1^ i:b@2:2_ i:c@3:1^"},
      {"x +\\\n= 1", "i:x@1:1^ p:+=@1:3_ n:1@2:3_"},
      {"// c \\\nstill comment\nz", "i:z@3:1^"},
      {"\"a\\\nb\"", "s:\"ab\"@1:1^"},
      {"a\\", "i:a@1:1^ o:\\@1:2"},
      // Directives.
      {"#define A 1\nA", "#:#@1:1^ i:define@1:2 i:A@1:9_ n:1@1:11_ $:@1:12 i:A@2:1^"},
      {"  # if X\\\n  && Y\nz", "#:#@1:3^_ i:if@1:5_ i:X@1:8_ p:&&@2:3_ i:Y@2:6_ $:@2:7 i:z@3:1^"},
      {"#define M(a) #a a##b /* x\n y */ q\nz",
       "#:#@1:1^ i:define@1:2 i:M@1:9_ p:(@1:10 i:a@1:11 p:)@1:12 p:#@1:14_ i:a@1:15 "
       "i:a@1:17_ p:##@1:18 i:b@1:20 i:q@2:7_ $:@2:8 i:z@3:1^"},
      {"#include <a/b.h>\n#include \"c.h\"\nx < y",
       "#:#@1:1^ i:include@1:2 s:<a/b.h>@1:10_ $:@1:17 #:#@2:1^ i:include@2:2 "
       "s:\"c.h\"@2:10_ $:@2:15 i:x@3:1^ p:<@3:3_ i:y@3:5_"},
      {"#include <open\n", "#:#@1:1^ i:include@1:2 s:<open@1:10_ $:@1:15"},
      {"#\n#x", "#:#@1:1^ $:@1:2 #:#@2:1^ i:x@2:2 $:@2:3"},
      {"a # b", "i:a@1:1^ p:#@1:3_ i:b@1:5_"},
      {"#if 1 // c\nx", "#:#@1:1^ i:if@1:2 n:1@1:5_ $:@1:11 i:x@2:1^"},
  };
  for (const Case& c : cases) {
    // The snippet is printed on failure, since all cases share this one check; EXPECT lets the
    // remaining cases run.
    EXPECT_EQ(render(lex(c.text)), c.tokens) << c.text;
  }
}

TEST(Lexer, SplicedTokensOwnTheirText) {
  const Lexed lexed = lex("lo\\\nng = 1;");
  // The tokens are "long", "=", "1" and ";". ASSERT stops the test here on a wrong count, before
  // tokens[0] is read.
  ASSERT_EQ(lexed.tokens.size(), 4U);
  EXPECT_EQ(lexed.tokens[0].text, "long");
  // The other three tokens have no splice and view the input directly, so one string is stored.
  EXPECT_EQ(lexed.spliced.size(), 1U);
}

TEST(Lexer, HostileBytesNeverStopIt) {
  std::string text;
  // 131 is odd, so 256 steps in a row visit all byte values once, and 4096 bytes hold each value
  // 16 times.
  for (int i = 0; i < 4096; ++i) text += static_cast<char>((i * 131 + 7) % 256);
  // A last backslash with nothing after it tries the checks that look one byte ahead for a line
  // feed.
  text += "\\";
  const Lexed lexed = lex(text);
  EXPECT_FALSE(lexed.tokens.empty());
  for (const Token& t : lexed.tokens) EXPECT_GE(t.line, 1U);
}

}  // namespace
}  // namespace corvane::reader
