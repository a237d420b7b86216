#include "corvane_graph/reader/preprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/tiny_tokens.h"

namespace corvane::reader {
namespace {

using testing::spelled;
using testing::tiny_tokens;

// A run over several inputs: every file's macros in the table, as the reader does it.
class Inputs {
 public:
  explicit Inputs(std::vector<std::string> texts) : texts_(std::move(texts)) {
    tokens_.reserve(texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      tokens_.push_back(tiny_tokens(texts_[i]));
      table_.add(collect_file_macros(tokens_.back(), static_cast<std::uint32_t>(i)));
    }
    table_.settle({}, {});
  }
  [[nodiscard]] Preprocessed run(std::uint32_t file, std::vector<std::uint32_t> visible = {},
                                 const PreprocessOptions& options = {}) const {
    return preprocess(tokens_[file], table_, file, visible, options);
  }
  // Preprocesses `file` with the headers of `in_place` read in place where it includes
  // them: an #include names the input of that name in `names`; `file` sees every other
  // input, an input read alone none.
  [[nodiscard]] Preprocessed run_in_context(std::uint32_t file,
                                            const std::vector<std::string>& names,
                                            const std::vector<std::uint32_t>& in_place,
                                            const PreprocessOptions& options = {}) const {
    std::vector<std::vector<std::uint32_t>> others(texts_.size());
    for (std::uint32_t g = 0; g < texts_.size(); ++g) {
      if (g != file) others[file].push_back(g);
    }
    UnitContext context;
    context.resolve = [&](std::uint32_t, std::string_view path, bool) {
      const auto at = std::find(names.begin(), names.end(), path);
      return at == names.end() ? kNoFile : static_cast<std::uint32_t>(at - names.begin());
    };
    context.visible = [&](std::uint32_t of) { return std::span<const std::uint32_t>(others[of]); };
    context.in_place = [&](std::uint32_t header, const std::function<bool(std::string_view)>&) {
      return std::find(in_place.begin(), in_place.end(), header) != in_place.end();
    };
    context.tokens = [&](std::uint32_t header) { return std::span<const Token>(tokens_[header]); };
    return preprocess(tokens_[file], table_, file, others[file], options, &context);
  }
  [[nodiscard]] const MacroTable& table() const { return table_; }

 private:
  // Token text is a string_view, so the strings are kept beside the tokens; declared first, they
  // are also destroyed after them.
  std::vector<std::string> texts_;
  std::vector<std::vector<Token>> tokens_;
  MacroTable table_;
};

// `source` is the only input, number 0. The tokens are spelled into a string of its own while
// `inputs` is still alive.
std::string text_of(const std::string& source, const PreprocessOptions& options = {}) {
  const Inputs inputs({source});
  return spelled(inputs.run(0, {}, options).tokens);
}

struct Case {
  std::string source;
  std::string expected;
};

// Rescanning is the subtle part. With `#define f(x) x f`, `f(1)(2)` gives `1 f ( 2 )`: the f made
// by f's own expansion is not expanded again, even with a `(` after it. With f as `a*g` and g as
// `f(a)`, `f(2)(9)` becomes `2*g`, then g takes `(9)` from the text after the invocation, and the
// f this yields does expand, giving `2 * 9 * g`. C leaves that second case open; the expectation
// fixes one answer.
TEST(Preprocess, ExpandsMacros) {
  // An invocation that is never closed or has the wrong number of arguments stays as written. When
  // an undecided #ifdef falls inside an argument list that closes after the #endif, the first
  // branch supplies the argument, giving `a b`, and the #else is dropped. When the closing
  // parenthesis lies within the branches, the invocation stays and both branches are kept. `#` and
  // `##` take the argument unexpanded: with A as 2, `x #x x##x` gives `2 "A" AA`.
  const std::vector<Case> cases = {
      {"#define A 1\nA", "1"},
      {"#define G (x)\nG", "( x )"},
      {"#define F(x) (x+1)\nF(2)", "( 2 + 1 )"},
      {"#define F(x) x\nF ;", "F ;"},
      {"#define F(x) [x]\n#define G(a,b) F(a) F(b)\nG((1,2),3)", "[ ( 1 , 2 ) ] [ 3 ]"},
      {"#define F(x) x\nF(\n1\n)", "1"},
      {"#define Z() z\nZ()", "z"},
      {"#define S(x) #x\nS(a  +  \"b\")", R"("a + \"b\"")"},
      {"#define P(a,b) a##b\nP(x,1) P(,y) P(+,=) P(,)", "x1 y +="},
      {"#define C(a,b) a##b##c\nC(,)", "c"},
      {"#define A 2\n#define F(x) x #x x##x\nF(A)", "2 \"A\" AA"},
      {"#define V(f, ...) g(f, __VA_ARGS__)\nV(a, b, c)", "g ( a , b , c )"},
      {"#define E(f, ...) g(f, ## __VA_ARGS__)\nE(a) E(a, b)", "g ( a ) g ( a , b )"},
      {"#define N(args...) h(args)\nN(1, 2)", "h ( 1 , 2 )"},
      {"#define O(f, ...) g(f __VA_OPT__(,) __VA_ARGS__)\nO(a) O(a, b)", "g ( a ) g ( a , b )"},
      {"#define foo foo + 1\nfoo", "foo + 1"},
      {"#define a b\n#define b a\na b", "a b"},
      {"#define f(x) x f\nf(1)(2)", "1 f ( 2 )"},
      {"#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)", "2 * 9 * g"},
      {"#define g f\n#define f(x) [x]\ng(1)", "[ 1 ]"},
      {"#define f(x) g(x)\n#define g(x) f(x)\nf(1)", "f ( 1 )"},
      {"#define ID(x) x\n#define L ID(L)\nL", "L"},
      {"#define CAT(a,b) a##b\n#define XY done\nCAT(X,Y)", "done"},
      // A file's own macro counts from its #define on, as C has it.
      {"A\n#define A 1\nA\n#undef A\nA", "A 1 A"},
      {"#define F(x) x\nF(1, 2", "F ( 1 , 2"},
      {"#define F(x) x\nF(1, 2) F(3)", "F ( 1 , 2 ) 3"},
      {"#define F(x,y) x y\nF(a,\n#ifdef X\nb\n#else\nc\n#endif\n)", "a b"},
      {"#define F(x,y) x y\nF(a,\n#ifdef X\nb);\n#else\nc);\n#endif\nF(1,2)",
       "F ( a , [ b ) ; | c ) ; ] 1 2"},
      {"#define F(x,y) x y\n#ifdef X\nF(a,\n#else\nF(b,\n#endif\nc) F(1,2)",
       "[ F ( a , | F ( b , ] c ) 1 2"},
      // A branch that needs a name no input defines gives no macro.
      {"#ifdef A\n#define F 1\n#endif\nF", "[ ] F"},
      {"#include <stdio.h>\n#pragma once\n#error no\n# \nx", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(text_of(c.source), c.expected);
  }
}

// A condition comes out true, false or undecided. An unknown X is undecided, not 0, yet `X && 0`,
// `1 || X` and `X ? 1 : 1` are settled because X cannot change them. A division by zero and a
// broken expression are undecided too, so the code under them is kept.
TEST(Preprocess, DecidesWhatItCan) {
  struct Condition {
    std::string source;
    // Each is `NAME` or `NAME=value`, split in the loop below.
    std::vector<std::string> defines;
    // Names stated to be undefined, which decides a condition that silence leaves open: `#ifndef
    // X` with no word on X gives `[ a ]`, while `#ifdef X` with X listed here gives nothing.
    std::vector<std::string> undefines;
    std::string expected;
  };
  // The clauses are joined by `&&`, so one wrong operator or precedence loses the plain `a`. `-1 <
  // 0` is signed, while `-1 > 0u` holds because the unsigned operand turns -1 into the largest
  // value; `010` is octal 8.
  const std::string arithmetic =
      "#if (2 + 3) * 4 == 20 && 7 % 4 == 3 && (1 << 4) == 0x10 && 010 == 8 && 'a' == 97 && "
      "-1 < 0 && ~0 == -1 && (1 ? 2 : 3) == 2 && 10 / 3 == 3 && 5 - 7 == -2 && (6 ^ 3) == 5 && "
      "(6 | 1) == 7 && (6 & 3) == 2 && 3 >= 3 && (2 <= 1) == 0 && 1 != 2 && 100UL > 99 && "
      "16 >> 2 == 4 && -1 > 0u && !0 && '\\n' == 10\na\n#endif";
  // `__cplusplus` counts as undefined unless it is given, and an include guard counts as entered.
  // A #define under an undecided condition leaves its name undecided, hence `[ ] [ a ]`.
  // `IS(CONFIG_X)` works out to 0 as written, but a CONFIG_X defined as `0,` would shift the
  // arguments of TAKE and make it 1, so it has to stay undecided.
  const std::vector<Condition> cases = {
      {"#if 0\na\n#else\nb\n#endif", {}, {}, "b"},
      {"#ifdef __cplusplus\nextern\n#endif\nx", {}, {}, "x"},
      {"#ifdef __cplusplus\nextern\n#endif\nx", {"__cplusplus"}, {}, "extern x"},
      {"#if 1\na\n#else\nb\n#endif", {}, {}, "a"},
      {"#ifdef X\na\n#else\nb\n#endif", {}, {}, "[ a | b ]"},
      {"#ifdef X\na\n#endif", {}, {"X"}, ""},
      {"#ifdef X\na\n#endif", {"X"}, {}, "a"},
      {"#ifndef X\na\n#endif", {}, {}, "[ a ]"},
      {"#define X\n#ifdef X\na\n#endif", {}, {}, "a"},
      {"#undef X\n#ifdef X\na\n#else\nb\n#endif", {}, {}, "b"},
      {"#undef X\n#if X\na\n#endif", {}, {}, ""},
      {"#if 0 && X\na\n#endif", {}, {}, ""},
      {"#if X && 0\na\n#endif", {}, {}, ""},
      {"#if 1 || X\na\n#endif", {}, {}, "a"},
      {"#if X || 1\na\n#endif", {}, {}, "a"},
      {"#if X + 1\na\n#endif", {}, {}, "[ a ]"},
      {"#if X ? 1 : 1\na\n#endif", {}, {}, "a"},
      {"#if defined(X) || defined Y\na\n#endif", {"Y"}, {}, "a"},
      {"#if defined(X) && defined Y\na\n#endif", {"Y"}, {}, "[ a ]"},
      {"#if X == 2\na\n#endif", {"X=2"}, {}, "a"},
      {"#if 1 / 0\na\n#endif", {}, {}, "[ a ]"},
      {"#if 1 +\na\n#endif", {}, {}, "[ a ]"},
      {"#define V 3\n#if V > 2\na\n#endif", {}, {}, "a"},
      {arithmetic, {}, {}, "a"},
      {"#ifndef G\n#define G\na\n#endif", {}, {}, "a"},
      {"#ifndef G\n#define G\na\n#endif", {"G"}, {}, ""},
      {"#if !defined(G)\n#define G 1\na\n#endif", {}, {}, "a"},
      {"#if X\na\n#elif 1\nb\n#else\nc\n#endif", {}, {}, "[ a | b ]"},
      {"#if 0\na\n#elif X\nb\n#else\nc\n#endif", {}, {}, "[ b | c ]"},
      {"#if 1\na\n#elif X\nb\n#endif", {}, {}, "a"},
      {"#if X\na\n#elif 0\nb\n#elif Y\nc\n#endif", {}, {}, "[ a | c ]"},
      {"#ifdef X\n#if 1\na\n#endif\n#ifdef Y\nb\n#endif\n#endif", {}, {}, "[ a [ b ] ]"},
      {"#if 0\n#ifdef X\na\n#else\nb\n#endif\n#endif\nc", {}, {}, "c"},
      {"#endif\n#else\na\n#if X\nb", {}, {}, "a [ b ]"},
      {"#ifdef X\n#define Y\n#endif\n#ifdef Y\na\n#endif", {}, {}, "[ ] [ a ]"},
      {"#define IS(x) TAKE(x 1, 0)\n#define TAKE(a, b, ...) b\n#if IS(CONFIG_X)\na\n#endif",
       {},
       {},
       "[ a ]"},
  };
  for (const Condition& c : cases) {
    SCOPED_TRACE(c.source);
    PreprocessOptions options;
    for (const std::string& define : c.defines) {
      const std::size_t equals = define.find('=');
      // Without a `=`, `equals` is npos: substr(0, npos) is the whole name and the value is 1. So
      // `X` becomes X with 1, and `X=2` becomes X with 2.
      options.defines.emplace_back(define.substr(0, equals),
                                   equals == std::string::npos ? "1" : define.substr(equals + 1));
    }
    options.undefines = c.undefines;
    EXPECT_EQ(text_of(c.source, options), c.expected);
  }
}

// The branches of one #if exclude each other: a macro one defines is not in force in the
// others; after #endif the last that defined it holds, unless another branch declares a
// function of its name, which calls then find (and so do the files that include it).
TEST(Preprocess, TheBranchesOfOneGroupExcludeEachOther) {
  const std::vector<Case> cases = {
      {"#ifdef X\n#define f(a) g(a)\n#else\nf(1)\n#endif", "[ | f ( 1 ) ]"},
      {"#ifdef X\n#define L(x) a(x)\n#else\n#define L(x) b(x)\n#endif\nL(1)", "[ | ] b ( 1 )"},
      {"#ifdef X\n#define P 1\n#else\nP\n#endif\nP", "[ | P ] 1"},
      {"#ifdef X\n#define R 1\n#elif defined(Y)\nR\n#define R 2\n#else\nR\n#endif\nR",
       "[ | R | R ] 2"},
      {"#ifdef X\n#ifdef Y\n#define S 1\n#endif\n#else\nS\n#endif\nS", "[ [ ] | S ] 1"},
      {"#define Q 1\n#ifdef X\n#undef Q\n#else\nQ\n#endif\nQ", "[ | 1 ] 1"},
      {"#ifdef X\n#define T 1\n#endif\nT", "[ ] 1"},
      {"#ifdef X\nstatic void f(int a) { }\n#else\n#define f(a) do {} while (0)\n#endif\nf(1)",
       "[ static void f ( int a ) { } | ] f ( 1 )"},
      {"#ifdef X\n#define f(a) 0\n#else\nint *f(int a) { }\n#endif\nf(1)",
       "[ | int * f ( int a ) { } ] f ( 1 )"},
      // A call of the name in another branch is no function of that name.
      {"#ifdef X\n#define f(a) 0\n#else\nint g(void) { return f(2); }\n#endif\nf(1)",
       "[ | int g ( void ) { return f ( 2 ) ; } ] 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Inputs inputs({c.source, "#define X 1\n#define Y 1\n"});
    EXPECT_EQ(spelled(inputs.run(0).tokens), c.expected);
  }
  const Inputs headers(
      {"#if __has_builtin(__builtin_isdigit)\n#define isdigit(c) __builtin_isdigit(c)\n#else\n"
       "static inline int isdigit(int c) { return c; }\n#endif\n"
       "#if __has_builtin(__builtin_isalpha)\n#define isalpha(c) __builtin_isalpha(c)\n#endif\n",
       "isdigit(c) isalpha(c)"});
  EXPECT_EQ(spelled(headers.run(1, {0}).tokens), "isdigit ( c ) __builtin_isalpha ( c )");
}

// `#ifndef NAME` (or `#if !defined(NAME)`) then `#define NAME`, a default, is false once a
// file the file includes defines NAME for certain, as the compiler reads it; a definition
// under an undecided condition there leaves the default in use.
TEST(Preprocess, ADefaultGivesWayToADefinitionInSight) {
  const Inputs inputs(
      {"#define SKIP(s) report(s)\n", "#ifdef X\n#define SKIP(s) maybe(s)\n#endif\n",
       "#ifndef SKIP\n#define SKIP(s) old(s)\n#endif\nSKIP(1)",
       "#if !defined(SKIP)\n#define SKIP(s) old(s)\n#endif\nSKIP(1)", "#define X 1\n"});
  EXPECT_EQ(spelled(inputs.run(2, {0}).tokens), "report ( 1 )");
  EXPECT_EQ(spelled(inputs.run(3, {0}).tokens), "report ( 1 )");
  EXPECT_EQ(spelled(inputs.run(2).tokens), "old ( 1 )");
  EXPECT_EQ(spelled(inputs.run(2, {1}).tokens), "old ( 1 )");
}

TEST(Preprocess, MarksTokensUnderUndecidedConditions) {
  const Inputs inputs({"#ifdef X\na\n#ifdef Y\nb\n#endif\n#endif\nc"});
  std::string marks;
  // The brackets around a branch carry the state outside it: the outer pair gets '-', while the
  // inner pair, itself under `#ifdef X`, gets 'c'.
  for (const Token& token : inputs.run(0).tokens) marks += token.conditional ? 'c' : '-';
  // [ a [ b ] ] c
  EXPECT_EQ(marks, "-cccc--");
}

// The inputs' own configuration: a branch that needs a name no input defines (zlib's
// `#ifdef Z_PREFIX`, lua's `#if defined(LUAI_ASSERT)`) gives no macro to other files, and
// the #else after it does; a branch that needs a name some input defines stays open.
TEST(Preprocess, UsesNoDefinitionOfABranchTheInputsLeaveOut) {
  const Inputs inputs(
      {"#ifdef Z_PREFIX\n#define deflate z_deflate\n#endif\n"
       "#if defined(CHECKS)\n#define check(c) assert(c)\n#else\n"
       "#define check(c) ((void)0)\n#endif\n"
       "#ifndef H\n#define H\n#ifdef H\n#define kept 1\n#endif\n#endif\n",
       "deflate check(f(x)) kept", "#ifdef Z_PREFIX\n#define own z_own\n#endif\nown"});
  // `deflate` keeps its name, `check(f(x))` takes the #else body, which drops its argument, and
  // `kept` becomes 1 because H, which its branch needs, is defined by input 0 itself.
  EXPECT_EQ(spelled(inputs.run(1, {0}).tokens), "deflate ( ( void ) 0 ) 1");
  // A file's own macro is held to the same rule. The branch shows as an empty `[ ]`, since a
  // #define leaves no tokens, and `own` is not renamed.
  EXPECT_EQ(spelled(inputs.run(2).tokens), "[ ] own");
}

// A branch that needs a name undefined gives its macro only to files that neither define
// that name nor include a file that does (zlib's renames, which its own sources, defining
// ZLIB_INTERNAL, do not see). An include guard needs nothing.
TEST(Preprocess, UsesNoDefinitionOfABranchTheFileLeavesOut) {
  const Inputs inputs(
      {"#ifndef Z_H\n#define Z_H\n#define W 1\n"
       "#if !defined(INTERNAL) && defined(W)\n#define open open64\n#endif\n#endif\n",
       "#define INTERNAL\n", "open", "#define INTERNAL\nopen"});
  // Input 1 defines INTERNAL, so the run knows the name, yet neither input 2 nor input 0 defines
  // it and the renaming holds. The branch also needs W, which the header defines itself.
  EXPECT_EQ(spelled(inputs.run(2, {0}).tokens), "open64");
  EXPECT_EQ(spelled(inputs.run(2, {0, 1}).tokens), "open");
  // Here the reading file has its own #define of INTERNAL, so input 1 need not be visible.
  EXPECT_EQ(spelled(inputs.run(3, {0}).tokens), "open");
}

// Code under a branch whose condition is false when the names no input defines are taken
// as undefined is kept, marked left out; so is a branch after one that is true so.
TEST(Preprocess, MarksTheBranchesTheConfigurationLeavesOut) {
  // Input 1 is there so that KNOWN is defined somewhere; run(0) does not include it. `#ifdef
  // KNOWN` and `KNOWN > 1` therefore stay open, and e and h are not marked, while a, f and g need
  // names no input defines.
  const Inputs inputs(
      {"#ifdef SOLO\na\n#else\nb\n#endif\n#if !defined(SOLO)\nc\n#else\nd\n"
       "#endif\n#ifdef KNOWN\ne\n#ifdef SOLO\nf\n#endif\n#endif\n"
       "#if defined(MSDOS) || defined(OS2)\ng\n#elif KNOWN > 1\nh\n#endif\n",
       "#define KNOWN 2\n"});
  std::string marks;
  for (const Token& token : inputs.run(0).tokens) {
    // Only identifiers get a mark, so the string lines up with a to h and passes over the
    // brackets.
    if (token.kind == TokenKind::kIdentifier) marks += token.left_out ? 'L' : '-';
  }
  EXPECT_EQ(marks, "L--L-LL-");
}

// The configuration knows the compiler's own names and what an included file defines for
// certain; a name a macro makes stands where its invocation does; an #undef in the branch
// the configuration reads is done even where the real condition is not known.
TEST(Preprocess, ReadsTheConfigurationOfTheCompilerAndOfIncludedFiles) {
  const Inputs inputs(
      {"#define HAVE 1\n#define cpy memcpy\n#ifdef Z_PREFIX\n#define Z_SET\n"
       "#endif\n#define getc(g) (getc)(g)\n",
       "#ifdef __linux__\na\n#else\nb\n#endif\n#ifndef HAVE\ncpy\n#endif\n"
       "#ifdef Z_SET\n#undef z_getc\n#else\n#undef getc\n#endif\ngetc(x)\n"});
  const Preprocessed done = inputs.run(1, {0});
  std::string marks;
  for (const Token& token : done.tokens) {
    if (token.kind == TokenKind::kIdentifier) marks += token.left_out ? 'L' : '-';
  }
  // The configuration marks code but does not remove it: b and memcpy are left out and still in
  // the output. The empty `[ | ]` comes from the two #undef lines. The one for getc takes effect,
  // as Z_SET would need Z_PREFIX, so the last call does not turn into `( getc ) ( x )`.
  EXPECT_EQ(spelled(done.tokens), "[ a | b ] [ memcpy ] [ | ] getc ( x )");
  EXPECT_EQ(marks, "-LL--");
}

TEST(Preprocess, ChoosesTheDefinitionTheFileSees) {
  const Inputs inputs({"#define M zero\n#define T 4\n#define F(x) f0(x)\n", "#define M one\n",
                       "M F(1)\n", "M\n#define M two\nM\n#undef M\nM\n#if T == 4\nt\n#endif"});
  EXPECT_EQ(spelled(inputs.run(2, {1}).tokens), "one F ( 1 )");
  EXPECT_EQ(spelled(inputs.run(2, {0, 1}).tokens), "zero f0 ( 1 )");
  // A file it does not include gives it nothing, a function-like macro no more than a
  // renaming.
  EXPECT_EQ(spelled(inputs.run(2).tokens), "M F ( 1 )");
  // Before its own #define, a file sees the one of the file it includes.
  EXPECT_EQ(spelled(inputs.run(3, {0, 1}).tokens), "zero two M t");
  PreprocessOptions given;
  given.defines = {{"D", "5 + D"}};
  given.undefines = {"M"};
  const std::vector<std::uint32_t> first = {0};
  EXPECT_EQ(spelled(preprocess(tiny_tokens("D M T"), inputs.table(), 2, first, given).tokens),
            "5 + D M 4");
  PreprocessOptions plain;
  plain.expand = false;
  EXPECT_EQ(spelled(inputs.run(3, {0, 1}, plain).tokens), "M M M t");
}

// Macros as C scopes them: a file sees its own from their #define to their #undef and
// those of the files it includes; a header nobody includes, or another .c file's private
// #define, gives it nothing, however its macros are shaped.
TEST(Preprocess, SeesOnlyTheMacrosInItsSight) {
  const Inputs inputs({
      "#define kzalloc_node(s, f, n) kmalloc(s, f)\n",
      "#define printf(fmt, ...) printk(fmt)\n#define ERR -1\n",
      "kmalloc(1, 2)\n#undef kmalloc\n#define kmalloc(s, f) malloc(s)\nkmalloc(4, 0)\n"
      "#undef kmalloc\nkmalloc(5, 6)\n",
      "kzalloc_node(1, 2, 3) printf(x) kmalloc(8, 0) ERR\n",
      "#define H(x) h(x)\n",
      "#include \"h.h\"\nH(1) printf(y)\n",
      // A header's helper taken back at its end (poll.h's __MAP), and one taken back only
      // under a condition.
      "#define U(x) u(x)\nU(1)\n#undef U\n#define V v\n#ifdef X\n#undef V\n#endif\n",
      "U(2) V\n",
  });
  struct Scoped {
    std::uint32_t file;
    std::vector<std::uint32_t> visible;
    std::string expected;
  };
  const std::vector<Scoped> cases = {
      {2, {}, "kmalloc ( 1 , 2 ) malloc ( 4 ) kmalloc ( 5 , 6 )"},
      {3, {}, "kzalloc_node ( 1 , 2 , 3 ) printf ( x ) kmalloc ( 8 , 0 ) ERR"},
      {3, {0, 1}, "kmalloc ( 1 , 2 ) printk ( x ) kmalloc ( 8 , 0 ) - 1"},
      {5, {}, "H ( 1 ) printf ( y )"},
      {5, {4}, "h ( 1 ) printf ( y )"},
      {7, {6}, "U ( 2 ) v"},
  };
  for (const Scoped& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(spelled(inputs.run(c.file, c.visible).tokens), c.expected);
  }
}

// Returns the tokens of `out` that belong to input `file`, spelled.
std::string spelled_of(const Preprocessed& out, std::uint32_t file) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < out.tokens.size(); ++i) {
    if ((out.files.empty() ? 0 : out.files[i]) == file) tokens.push_back(out.tokens[i]);
  }
  return spelled(tokens);
}

// A header read in place is read with the macros in force where the unit includes it, each
// inclusion with its own: what it makes is the header's, what the unit writes the unit's.
TEST(Preprocess, ReadsHeadersInPlaceInTheUnitsContext) {
  struct InPlace {
    std::string what;
    std::vector<std::string> texts;  // the unit first, then its headers
    std::vector<std::string> names;
    std::vector<std::uint32_t> in_place;
    std::string unit, header;  // the tokens of the unit's own text and of input 1
  };
  const std::vector<InPlace> cases = {
      {"included twice under different definitions",
       {"#define F(x) one_##x\n#include \"h.h\"\n#undef F\n#define F(x) two_##x\n"
        "#include \"h.h\"\nF(b)\n",
        "F(a);\n"},
       {"u.c", "h.h"},
       {1},
       "two_b",
       "one_a ; two_a ;"},
      {"the multi-read pattern: the guard holds until the unit says read again",
       {"#define E(n) a_##n\n#include \"h.h\"\n#include \"h.h\"\n#define MULTI\n#undef E\n"
        "#define E(n) b_##n\n#include \"h.h\"\n",
        "#if !defined(H_H) || defined(MULTI)\n#define H_H\nE(x)\n#endif\n"},
       {"u.c", "h.h"},
       {1},
       "",
       "a_x b_x"},
      {"a computed include, written as <...> or as a string made by #",
       {"#define S1(x) #x\n#define S(x) S1(x)\n#define FILE ev\n#define INC(f) <f.h>\n"
        "#define G(n) g_##n()\n#include INC(FILE)\n#include S(FILE.h)\n",
        "G(1)\n"},
       {"u.c", "ev.h"},
       {1},
       "",
       "g_1 ( ) g_1 ( )"},
      {"a header not read in place gives only its macros, as without a context",
       {"#define F(x) one_##x\n#include \"h.h\"\nF(c) K\n", "#define K k\nF(a);\n"},
       {"u.c", "h.h"},
       {},
       "one_c k",
       ""},
      {"the events pattern: define_trace.h includes the events header again, then a stage "
       "that includes it once more under its own definitions",
       {"#define CREATE\n#include \"ev.h\"\nvoid f(void) { trace_sw(1); }\n",
        "#if !defined(EV_H) || defined(MULTI)\n#define EV_H\n#include \"tp.h\"\n"
        "EVENT(sw, int a);\n#endif\n#include \"define.h\"\n",
        "#ifndef TP_H\n#define TP_H\n#define EVENT(n, p) static inline void trace_##n(p) {}\n"
        "#endif\n",
        "#ifdef CREATE\n#undef CREATE\n#undef EVENT\n#define EVENT(n, p) int iter_##n(p) {}\n"
        "#define INC(f) <f.h>\n#define MULTI\n#include INC(ev)\n#include \"stage.h\"\n"
        "#undef MULTI\n#endif\n",
        "#undef EVENT\n#define EVENT(n, p) void raw_##n(p) {}\n#include INC(ev)\n"},
       {"u.c", "ev.h", "tp.h", "define.h", "stage.h"},
       {1, 2, 3, 4},
       "void f ( void ) { trace_sw ( 1 ) ; }",
       "static inline void trace_sw ( int a ) { } ; int iter_sw ( int a ) { } ; "
       "void raw_sw ( int a ) { } ;"},
  };
  for (const InPlace& c : cases) {
    SCOPED_TRACE(c.what);
    const Inputs inputs(c.texts);
    const Preprocessed out = inputs.run_in_context(0, c.names, c.in_place);
    EXPECT_EQ(spelled_of(out, 0), c.unit);
    EXPECT_EQ(spelled_of(out, 1), c.header);
  }
}

// A unit the build compiles, read in its context, is read as its compiler reads it: a name
// that no input defines and no -D gives is undefined, in its conditions and its headers'
// (tracepoint.h's `!defined(NOTRACE)`). Not so in a file that is no unit, nor read alone.
TEST(Preprocess, AUnitCompiledTakesANameNothingDefinesAsUndefined) {
  const std::vector<std::string> texts = {
      "#include \"tp.h\"\nTRACE(x)\n#if LEVEL > 1\nlevel\n#endif\n",
      "#if defined(ON) && !defined(NOTRACE)\n#define ENABLED\n#endif\n"
      "#ifdef ENABLED\n#define TRACE(n) real_##n()\n#else\n#define TRACE(n) stub_##n()\n"
      "#endif\n"};
  const Inputs inputs(texts);
  PreprocessOptions options;
  options.defines = {{"ON", "1"}};
  // Undecided otherwise: both branches kept, the last one's TRACE after them.
  EXPECT_EQ(spelled_of(inputs.run_in_context(0, {"u.c", "tp.h"}, {1}, options), 0),
            "stub_x ( ) [ level ]");
  options.compiled_unit = true;
  EXPECT_EQ(spelled_of(inputs.run_in_context(0, {"u.c", "tp.h"}, {1}, options), 0), "real_x ( )");
  EXPECT_EQ(spelled(inputs.run(0, {1}, options).tokens), "stub_x ( ) [ level ]");
}

TEST(Preprocess, MarksTheOutermostMacroAndItsPlace) {
  const Inputs inputs({"#define K k\n#define F(x) g(x, K)\nz F(\n  y) K\n"});
  const Preprocessed out = inputs.run(0);
  const std::uint32_t k = inputs.table().index_at("K", 0, 1);
  const std::uint32_t f = inputs.table().index_at("F", 0, 2);
  struct Expected {
    std::string_view text;
    std::uint32_t line;
    std::uint32_t column;
    std::uint32_t macro;
  };
  const std::vector<Expected> expected = {
      {"z", 3, 1, kNoMacro}, {"g", 3, 3, f}, {"(", 3, 3, f}, {"y", 4, 3, f},
      {",", 3, 3, f},        {"k", 3, 3, f}, {")", 3, 3, f}, {"k", 4, 6, k},
  };
  ASSERT_EQ(out.tokens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.tokens[i].text, expected[i].text);
    EXPECT_EQ(out.tokens[i].line, expected[i].line);
    EXPECT_EQ(out.tokens[i].column, expected[i].column);
    EXPECT_EQ(out.tokens[i].macro, expected[i].macro);
  }
}

TEST(Preprocess, LeavesDefinersAsWritten) {
  PreprocessOptions options;
  options.definers = {{"DEF", "sys_"}};
  // Even where the file defines it, inside another macro's expansion too; conditions
  // still see it.
  EXPECT_EQ(text_of("#define DEF(n, ...) long n(__VA_ARGS__)\n#define W DEF(w)\n"
                    "DEF(read, int fd) { } W\n#ifdef DEF\nyes\n#endif",
                    options),
            "DEF ( read , int fd ) { } DEF ( w ) yes");
  // With no definers listed the same macro expands as usual, which shows that the option makes the
  // difference.
  EXPECT_EQ(text_of("#define DEF(n, ...) long n(__VA_ARGS__)\nDEF(read, int fd)"),
            "long read ( int fd )");
}

// The invocations left as written for the bounds are named in `unexpanded`: the one past a
// bound, and every later one of its macro, in the file or in another macro's expansion; not
// a name that invokes nothing, nor an invocation left for another fault.
TEST(Preprocess, NamesTheInvocationsLeftAsWrittenForTheBounds) {
  struct Bound {
    std::string source;
    std::uint32_t max_depth;
    std::uint32_t max_tokens;
    std::string expected;  // the output, with '!' before each name left for a bound
  };
  const std::vector<Bound> cases = {
      {"#define A B\n#define B C\n#define C c\nA A", 2, 100, "!A !A"},
      {"#define D x x x x\nD D", 64, 3, "!D !D"},
      {"#define D x x x x\n#define W D\nD W", 64, 3, "!D !D"},
      {"#define F(x) x x x x\nF(1) F F(2)", 64, 3, "!F ( 1 ) F !F ( 2 )"},
      {"#define F(x) x\n#define D d d d\nF(D)", 64, 5, "!F ( d d d )"},
      {"#define F(x) x\nF(1", 64, 100, "F ( 1"},
      {"#define D x x x x\nD D", 64, 100, "x x x x x x x x"},
  };
  for (const Bound& c : cases) {
    SCOPED_TRACE(c.source);
    PreprocessOptions options;
    options.max_depth = c.max_depth;
    options.max_tokens = c.max_tokens;
    const Inputs inputs({c.source});
    const Preprocessed done = inputs.run(0, {}, options);
    EXPECT_TRUE(std::is_sorted(done.unexpanded.begin(), done.unexpanded.end()));
    std::string marked;
    for (std::uint32_t i = 0; i < done.tokens.size(); ++i) {
      if (!marked.empty()) marked += ' ';
      if (std::binary_search(done.unexpanded.begin(), done.unexpanded.end(), i)) marked += '!';
      marked += done.tokens[i].text;
    }
    EXPECT_EQ(marked, c.expected);
  }
}

// Past a bound an invocation goes back to its name, not to a half-done result: A needs three steps
// to reach c, so a depth of 2 gives `A` and 3 gives `c`. D makes four tokens, refused at 3 and
// allowed at 10. In `F(D)` with a bound of 5, F stays while the D in its argument still becomes
// three tokens.
TEST(Preprocess, LeavesInvocationsPastTheBoundsAsWritten) {
  struct Bound {
    std::string source;
    std::uint32_t max_depth;
    std::uint32_t max_tokens;
    std::string expected;
  };
  const std::vector<Bound> cases = {
      {"#define A B\n#define B C\n#define C c\nA", 2, 100, "A"},
      {"#define A B\n#define B C\n#define C c\nA", 3, 100, "c"},
      {"#define D x x x x\nD D", 64, 3, "D D"},
      {"#define D x x x x\nD", 64, 10, "x x x x"},
      {"#define F(x) x\n#define D d d d\nF(D)", 64, 5, "F ( d d d )"},
  };
  for (const Bound& c : cases) {
    SCOPED_TRACE(c.source);
    PreprocessOptions options;
    options.max_depth = c.max_depth;
    options.max_tokens = c.max_tokens;
    EXPECT_EQ(text_of(c.source, options), c.expected);
  }
}

std::string repeated(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(Preprocess, SurvivesHostileInput) {
  // a0 is two tokens and each later macro doubles the one before, so a40 would be 2^41 tokens. The
  // expected count of 2 means both invocations stay as written.
  std::string doubling = "#define a0 x x\n";
  for (int i = 1; i <= 40; ++i) {
    doubling += "#define a" + std::to_string(i) + " a" + std::to_string(i - 1) + " a" +
                std::to_string(i - 1) + "\n";
  }
  struct Hostile {
    std::string source;
    std::size_t tokens;  // of the output
  };
  // The counts follow from the text. 10000 `f(`, a 1 and 10000 `)` left as written make 20000 + 1
  // + 10000. In `f(f)(` each `f(f)` becomes one f, so 3000 repeats give 6000. A #if expression
  // nested 10000 deep is undecided, hence the 3 of `[ a ]`. The 10000 `#if X` give as many `[`,
  // then one a, 9000 times `| b ]`, and a `]` for each of the 1000 conditions left open.
  const std::vector<Hostile> cases = {
      {"#define f(x) x\n" + repeated("f(", 10000) + "1" + repeated(")", 10000), 30001},
      {"#define f(x) x\n" + repeated("f(", 10000) + "1", 20001},
      {"#define f(x) x\n" + repeated("f(", 10000) + "1" + repeated(",1)", 10000), 50001},
      {"#define f(x) x\n" + repeated("f(f)(", 3000), 6000},
      {"#define v(...) __VA_ARGS__\nv(" + repeated("1,", 200000) + ")", 400003},
      {doubling + "a40 a40", 2},
      {"#if " + repeated("(", 10000) + "1" + repeated(")", 10000) + "\na\n#endif", 3},
      {"#if " + repeated("!", 10000) + "1\na\n#endif", 3},
      {repeated("#if X\n", 10000) + "a" + repeated("\n#else\nb\n#endif", 9000),
       10000 + 1 + 27000 + 1000},
      {"#define s(x) #x\n#define p(a, b) a ## b\n" + repeated("s(p(s,(", 1000), 7000},
  };
  for (const Hostile& c : cases) {
    // Some sources run to hundreds of thousands of characters, so just the start goes into a
    // failure message.
    SCOPED_TRACE(c.source.substr(0, 60));
    const Inputs inputs({c.source});
    EXPECT_EQ(inputs.run(0).tokens.size(), c.tokens);
  }
}

}  // namespace
}  // namespace corvane::reader
