#include "corvane_graph/reader/macro_table.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/tiny_tokens.h"

namespace corvane::reader {
namespace {

using testing::tiny_tokens;

// A template because both the collected drafts and the table's definitions are rendered with it.
// Tokens are joined by one space whatever the source spacing was, so (x) gives "( x )", and an
// empty replacement gives "".
template <typename Definition>
std::string replacement_of(const Definition& definition) {
  std::string out;
  for (const auto& token : definition.replacement) {
    if (!out.empty()) out += ' ';
    out += token.text;
  }
  return out;
}

TEST(CollectMacros, ReadsEveryDefineWithItsShape) {
  // Line numbers matter here: the last literal holds seven lines, 12 to 18, which puts ONCE on 15.
  // The #undef removes nothing from the result, the #define without a name adds nothing, and F is
  // collected although X is never defined.
  const std::vector<Token> tokens = tiny_tokens(
      "#define A 1 + 2\n"
      "#ifdef X\n"
      "#define F(a, b) a ## b\n"
      "#endif\n"
      "#define G (x)\n"
      "#define V(fmt, ...) f(fmt, __VA_ARGS__)\n"
      "#define N(args...) g(args)\n"
      "#define E()\n"
      "int a;\n"
      "#undef A\n"
      "#define\n"
      "#if 0\n#define NEVER 1\n#elif 1\n#define ONCE 1\n#else\n#define NOR 1\n#endif\n");
  const std::vector<MacroDraft> found = collect_file_macros(tokens, 7).definitions;
  struct Expected {
    std::string name;
    std::uint32_t line;
    bool function_like;
    bool variadic;
    std::vector<std::string> parameters;
    std::string replacement;
  };
  // The blank before the parenthesis makes G object-like, with the parenthesis part of its
  // replacement. V lists only fmt as a parameter, whereas N lists args, because there the variable
  // part has a name.
  const std::vector<Expected> expected = {
      {"A", 1, false, false, {}, "1 + 2"},
      {"F", 3, true, false, {"a", "b"}, "a ## b"},
      {"G", 5, false, false, {}, "( x )"},
      {"V", 6, true, true, {"fmt"}, "f ( fmt , __VA_ARGS__ )"},
      {"N", 7, true, true, {"args"}, "g ( args )"},
      {"E", 8, true, false, {}, ""},
      // Of `#if 0 ... #elif 1 ... #else`, only the branch read.
      {"ONCE", 15, false, false, {}, "1"},
  };
  // Stops the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].file, 7U);
    EXPECT_EQ(found[i].line, expected[i].line);
    EXPECT_EQ(found[i].function_like, expected[i].function_like);
    EXPECT_EQ(found[i].variadic, expected[i].variadic);
    EXPECT_EQ(found[i].parameters, expected[i].parameters);
    EXPECT_EQ(replacement_of(found[i]), expected[i].replacement);
  }
  // parameter_of runs parallel to the replacement tokens: in a ## b, a is parameter 0, the
  // operator is none (-1) and b is 1. In V, token 4 is __VA_ARGS__, numbered 1, just past its
  // single named parameter.
  EXPECT_EQ(found[1].parameter_of, (std::vector<std::int32_t>{0, -1, 1}));
  EXPECT_EQ(found[3].parameter_of[4], 1);  // __VA_ARGS__
  EXPECT_TRUE(found[4].named_variadic);
}

// A file's reader takes a macro it does not define itself from a file it includes: the
// first such file's first live definition, unless it stands beside a function of its name
// or its branch needs undefined a name the reader sees defined.
TEST(MacroTable, GivesAFileTheDefinitionOfAFileItIncludes) {
  MacroTable table;
  const char* const texts[] = {
      "#define M 0\n",
      "\n",
      "#define M 2\n",
      "#define M 3\n#define M 33\n#define N 3\n",
      "#ifdef NOWHERE\n#define D 4\n#endif\n",
      "#ifndef HAVE_X\n#define X_FALLBACK 5\n#endif\n",
      "#define HAVE_X 6\n",
      "#if HAVE_F\nvoid f(int a) { }\n#else\n#define f(a) 7\n#endif\n",
  };
  std::uint32_t file = 0;
  for (const char* text : texts) {
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_file_macros(tokens, file++));
  }
  table.settle({}, {});
  ASSERT_EQ(table.size(), 9U);
  struct Case {
    std::string name;
    std::uint32_t file;
    std::vector<std::uint32_t> visible;
    std::string expected;  // the replacement, or "-" for none
  };
  const std::vector<Case> cases = {
      // The first file included that defines it, and its first definition there.
      {"M", 1, {2, 3}, "2"},
      {"M", 1, {3}, "3"},
      {"M", 1, {0, 1, 2, 3}, "0"},
      // Not a file's own definition, nor that of a file it does not include.
      {"M", 3, {}, "-"},
      {"M", 3, {0}, "0"},
      {"M", 1, {}, "-"},
      {"M", 1, {1}, "-"},
      {"N", 0, {}, "-"},
      {"N", 0, {3}, "3"},
      {"Q", 0, {0, 3}, "-"},
      // Not one that no file reads.
      {"D", 0, {4}, "-"},
      // A default whose branch needs a name undefined: not where that name is defined.
      {"X_FALLBACK", 0, {5}, "5"},
      {"X_FALLBACK", 0, {5, 6}, "-"},
      // Not one that stands beside a function of its name: the function is seen instead.
      {"f", 0, {7}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.file));
    const std::uint32_t found = table.find_index_elsewhere(c.name, c.file, c.visible);
    EXPECT_EQ(found == kNoMacro ? "-" : replacement_of(table.at(found)), c.expected);
  }
  // A file's own definition, by its line.
  EXPECT_EQ(table.index_at("M", 3, 2), 3U);
  EXPECT_EQ(table.index_at("M", 3, 9), kNoMacro);
  EXPECT_EQ(table.index_at("M", 1, 1), kNoMacro);
  EXPECT_EQ(table.definitions_in(3), (std::pair<std::uint32_t, std::uint32_t>{2, 5}));
  EXPECT_EQ(table.definitions_in(1), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  // Defined anywhere, and for certain in the files seen.
  EXPECT_TRUE(table.defined_live_anywhere("M"));
  EXPECT_FALSE(table.defined_live_anywhere("D"));
  EXPECT_FALSE(table.defined_live_anywhere("Q"));
  EXPECT_TRUE(table.certainly_defined_for("N", std::vector<std::uint32_t>{0, 3}));
  EXPECT_FALSE(table.certainly_defined_for("N", std::vector<std::uint32_t>{0, 2}));
  EXPECT_FALSE(table.certainly_defined_for("X_FALLBACK", std::vector<std::uint32_t>{5}));
}

// Returns each definition of a table made of `texts` and settled with `undefined` as
// "NAME REPLACEMENT: live|dead[, certain]", in order.
std::vector<std::string> settled(const std::vector<std::string>& texts,
                                 const std::vector<std::string>& undefined = {},
                                 const MacroTable::VisibleFiles& visible_of = {}) {
  MacroTable table;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::vector<Token> tokens = tiny_tokens(texts[i]);
    table.add(collect_file_macros(tokens, static_cast<std::uint32_t>(i)));
  }
  // An empty function tests false, which selects the call without visibility information.
  if (visible_of) {
    table.settle({}, undefined, visible_of);
  } else {
    table.settle({}, undefined);
  }
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    const MacroDefinition& d = table.at(i);
    out.push_back(std::string(d.name) + " " + replacement_of(d) + ": " +
                  (d.live ? "live" : "dead") + (d.certain ? ", certain" : ""));
  }
  return out;
}

// A definition is read nowhere when its conditions are false with the names no input
// defines (or defines only where nothing is read) taken as undefined and the compiler's own
// as defined; it is read for certain when they are true in every file that sees it.
TEST(MacroTable, SettlesTheConditionsAroundEachDefinition) {
  // The results chain: MSDOS is dead, so SMALL is dead, so cpy takes its #else branch. A stays
  // live inside its own !defined(A) guard. HAS and E are live but not certain, as one depends on a
  // header lookup and the other on a name that only file 1 defines. The BYTE_ORDER test is
  // expected to be false although neither name is defined in these texts.
  const std::string config =
      "#if defined(__MSDOS__) && !defined(MSDOS)\n#define MSDOS\n#endif\n"
      "#if defined(MSDOS) || (defined(WINDOWS) && !defined(WIN32))\n#define SMALL 1\n#endif\n"
      "#ifdef SMALL\n#define cpy _fcpy\n#else\n#define cpy memcpy\n#endif\n"
      "#ifdef __linux__\n#define LINUX 1\n#endif\n"
      "#if __STDC_VERSION__ >= 201112L && LINUX\n#define C11 1\n#endif\n"
      "#if __STDC_VERSION__ < 199901L\n#define OLD 1\n#endif\n"
      "#if !defined(A)\n#if defined B\n#define A(c) keep(c)\n#else\n#define A(c) ((void)0)\n"
      "#endif\n#endif\n"
      "#if __has_include(<x.h>)\n#define HAS 1\n#endif\n"
      "#ifdef ELSEWHERE\n#define E 1\n#endif\n"
      "#if (BYTE_ORDER == BIG_ENDIAN)\n#define NTOH(v) (v)\n#else\n#define NTOH(v) rev(v)\n"
      "#endif\n";
  EXPECT_EQ(settled({config, "#define ELSEWHERE\n"}),
            (std::vector<std::string>{
                "MSDOS : dead", "SMALL 1: dead", "cpy _fcpy: dead", "cpy memcpy: live, certain",
                "LINUX 1: live, certain", "C11 1: live, certain", "OLD 1: dead",
                "A keep ( c ): dead", "A ( ( void ) 0 ): live, certain", "HAS 1: live", "E 1: live",
                "NTOH ( v ): dead", "NTOH rev ( v ): live, certain", "ELSEWHERE : live, certain"}));
  // -U takes back a name of the compiler's; a file that includes the definer is sure.
  const std::vector<std::uint32_t> second = {1};
  // The returned spans view second, which therefore has to outlive the call. File 0 now sees file
  // 1, the definer of ELSEWHERE.
  const std::vector<std::string> without =
      settled({config, "#define ELSEWHERE\n"}, {"__linux__"}, [&](std::uint32_t file) {
        return file == 0 ? std::span<const std::uint32_t>(second)
                         : std::span<const std::uint32_t>();
      });
  EXPECT_EQ(without[4], "LINUX 1: dead");
  // C11 names LINUX in its condition, so it falls together with LINUX once __linux__ is undefined.
  EXPECT_EQ(without[5], "C11 1: dead");
  EXPECT_EQ(without[10], "E 1: live, certain");
}

// A macro beside a function of its name in another branch gives way to the function,
// unless the configuration decides its branch (Kconfig's CONFIG_ names once a .config is
// read): then the function is never compiled. A name nothing defines decides nothing.
TEST(MacroTable, AMacroBesideAFunctionHoldsWhereTheConfigurationDecides) {
  const std::vector<std::string> texts = {
      "#if defined(CONFIG_DEBUG) || defined(CONFIG_TOGGLE)\nextern void add(int v);\n#else\n"
      "#define add(v) raw_add(v)\n#endif\n",
      "#if defined(HAVE_ADD)\nextern void put(int v);\n#else\n#define put(v) raw_put(v)\n"
      "#endif\n"};
  for (const bool kconfig : {false, true}) {
    SCOPED_TRACE(kconfig ? "with a Kconfig configuration" : "without");
    MacroTable table;
    for (std::uint32_t f = 0; f < texts.size(); ++f) {
      const std::vector<Token> tokens = tiny_tokens(texts[f]);
      table.add(collect_file_macros(tokens, f));
    }
    const std::vector<std::string> prefixes = {"CONFIG_"};
    if (kconfig) table.set_undefined_prefixes(prefixes);
    table.settle({}, {});
    const std::vector<std::uint32_t> both = {0, 1};
    EXPECT_EQ(table.find_index_elsewhere("add", 2, both) != kNoMacro, kconfig);
    EXPECT_EQ(table.find_index_elsewhere("put", 2, both), kNoMacro);
  }
}

// A name that some units of a build define with their own -D is not known undefined in
// the inputs' own configuration, as one that nothing defines is (Linux's __KERNEL__, which
// its host tools' units lack).
TEST(MacroTable, KnowsNotANameSomeUnitsDefine) {
  const std::string text =
      "#ifdef __KERNEL__\n#define K 1\n#endif\n#ifndef __KERNEL__\n#define U 1\n#endif\n"
      "#ifdef NOWHERE\n#define N 1\n#endif\n";
  for (const bool by_units : {false, true}) {
    SCOPED_TRACE(by_units ? "some units define it" : "nothing defines it");
    MacroTable table;
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_file_macros(tokens, 0));
    const std::vector<std::string> units = {"__KERNEL__"};
    table.settle_live(
        {}, {}, by_units ? std::span<const std::string>(units) : std::span<const std::string>());
    table.settle_certain([](std::uint32_t) { return std::span<const std::uint32_t>(); });
    ASSERT_EQ(table.size(), 3U);
    EXPECT_EQ(table.at(0).live, by_units);  // K
    EXPECT_TRUE(table.at(1).live);          // U
    EXPECT_EQ(table.at(1).certain, !by_units);
    EXPECT_FALSE(table.at(2).live);  // N
    EXPECT_EQ(table.defined_by_a_unit("__KERNEL__"), by_units);
    EXPECT_FALSE(table.defined_by_a_unit("NOWHERE"));
  }
}

// Past a bound of nesting a definition's condition is not kept: it stays in use, not for
// certain (hostile nesting costs linear time and memory); its tests are cut short.
TEST(MacroTable, KeepsNoConditionPastItsBounds) {
  std::string text;
  // Each level tests a different name, giving 100 separate tests against the 32 that needs may
  // hold.
  for (int i = 0; i < 100; ++i) text += "#ifdef NOWHERE" + std::to_string(i) + "\n";
  text += "#define DEEP 1\n";
  for (int i = 0; i < 100; ++i) text += "#endif\n";
  const std::vector<Token> tokens = tiny_tokens(text);
  const FileMacros macros = collect_file_macros(tokens, 0);
  ASSERT_EQ(macros.definitions.size(), 1U);
  EXPECT_EQ(macros.definitions[0].condition, kUnknownCondition);
  EXPECT_TRUE(macros.conditions.empty());
  EXPECT_LE(macros.definitions[0].needs.size(), 32U);
  // NOWHERE0 is defined nowhere, which would make DEEP dead had its condition been kept.
  EXPECT_EQ(settled({text}), (std::vector<std::string>{"DEEP 1: live"}));
  // Within the bounds the same kind of condition is settled.
  EXPECT_EQ(settled({"#ifdef NOWHERE\n#define SHALLOW 1\n#endif\n"}),
            (std::vector<std::string>{"SHALLOW 1: dead"}));
}

TEST(MacroTable, OwnsItsSpellings) {
  MacroTable table;
  {
    const std::string text = "#define LONG_NAME_OF_A_MACRO some + long_replacement_text\n";
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_file_macros(tokens, 0));
  }
  for (std::uint32_t i = 1; i < 2000; ++i) {
    const std::string text = "#define M" + std::to_string(i) + " v\n";
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_file_macros(tokens, i));
  }
  table.index(1);
  EXPECT_EQ(replacement_of(table.at(0)), "some + long_replacement_text");
  const std::uint32_t last = table.index_at("M1999", 1999, 1);
  ASSERT_NE(last, kNoMacro);
  EXPECT_EQ(table.at(last).file, 1999U);
}

}  // namespace
}  // namespace corvane::reader
