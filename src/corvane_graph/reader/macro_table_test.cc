#include "corvane_graph/reader/macro_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiny_tokens.h"

namespace corvane::reader {
namespace {

using testing::tiny_tokens;

std::string replacement_of(const MacroDefinition& definition) {
  std::string out;
  for (const Token& token : definition.replacement) {
    if (!out.empty()) out += ' ';
    out += token.text;
  }
  return out;
}

TEST(CollectMacros, ReadsEveryDefineWithItsShape) {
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
  const std::vector<MacroDefinition> found = collect_macros(tokens, 7);
  struct Expected {
    std::string name;
    std::uint32_t line;
    bool function_like;
    bool variadic;
    std::vector<std::string> parameters;
    std::string replacement;
  };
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
  EXPECT_EQ(found[1].parameter_of, (std::vector<std::int32_t>{0, -1, 1}));
  EXPECT_EQ(found[3].parameter_of[4], 1);  // __VA_ARGS__
  EXPECT_TRUE(found[4].named_variadic);
}

TEST(MacroTable, ChoosesOwnThenVisibleThenFirst) {
  MacroTable table;
  // M in files 0, 2, 3 (twice); N only in file 3.
  const char* const texts[] = {"#define M 0\n", "\n", "#define M 2\n",
                               "#define M 3\n#define M 33\n#define N 3\n"};
  std::uint32_t file = 0;
  for (const char* text : texts) {
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_macros(tokens, file++));
  }
  ASSERT_EQ(table.size(), 5U);
  struct Case {
    std::string name;
    std::uint32_t file;
    std::vector<std::uint32_t> visible;
    std::string expected;  // the replacement, or "-" for none
  };
  const std::vector<Case> cases = {
      {"M", 3, {}, "3"},  {"M", 3, {0, 2}, "3"},       {"M", 1, {2, 3}, "2"}, {"M", 1, {3}, "3"},
      {"M", 1, {}, "0"},  {"M", 1, {1}, "0"},          {"N", 0, {}, "3"},     {"Q", 0, {}, "-"},
      {"M", 2, {0}, "2"}, {"M", 1, {0, 1, 2, 3}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.file));
    const MacroDefinition* found = table.find(c.name, c.file, c.visible);
    EXPECT_EQ(found == nullptr ? "-" : replacement_of(*found), c.expected);
  }
  EXPECT_EQ(table.index_at("M", 3, 2), 3U);
  EXPECT_EQ(table.index_at("M", 3, 9), kNoMacro);
  EXPECT_EQ(table.find_index("M", 2, {}), 1U);
}

TEST(MacroTable, OwnsItsSpellings) {
  MacroTable table;
  {
    const std::string text = "#define LONG_NAME_OF_A_MACRO some + long_replacement_text\n";
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_macros(tokens, 0));
  }
  for (std::uint32_t i = 1; i < 2000; ++i) {
    const std::string text = "#define M" + std::to_string(i) + " v\n";
    const std::vector<Token> tokens = tiny_tokens(text);
    table.add(collect_macros(tokens, i));
  }
  EXPECT_EQ(replacement_of(table.at(0)), "some + long_replacement_text");
  ASSERT_NE(table.find("M1999", 0, {}), nullptr);
  EXPECT_EQ(table.find("M1999", 0, {})->file, 1999U);
}

}  // namespace
}  // namespace corvane::reader
