#include "corvane_graph/reader/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane_graph/sources/classic_scan.h"
#include "test_support.h"

namespace corvane::reader {
namespace {

// The definitions and the calls in bodies of `scanned`, one a line: what the classic scan
// also finds.
std::string calls_of(const ScannedFile& scanned) {
  std::string out;
  for (const ScannedFile::Name& name : scanned.names) {
    if (!name.definition && (name.kind != CallKind::kDirect || name.file_scope)) continue;
    out += name.definition ? "def " : "  call ";
    out += scanned.text(name);
    out += ' ' + std::to_string(name.line) + ' ' + std::to_string(name.end_or_column) + '\n';
  }
  return out;
}

// Returns `raw` read as the only input: its own macros and none of another file's.
ScannedFile read_alone(std::string_view raw) {
  MacroTable table;
  table.add(read_directives(raw, 0).macros);
  table.settle({}, {});
  return facts_of(raw, 0, table, {}, {});
}

TEST(ReadSource, DirectivesGiveIncludesAndMacros) {
  const std::string text =
      "#include <a/b.h>\n#include \"c.h\"\n#define ONE 1\n#define F(x) g(x)\n#define G (x)\n"
      "#if 0\n#define NOT 2\nint hidden(void) { no(); }\n#else\nint kept(void) { yes(); }\n"
      "#endif\n#ifdef X\nint both(void) { ONE; }\n#endif\n";
  const ScannedFile scanned = read_alone(text);
  EXPECT_EQ(scanned.disk_lines, 14U);
  ASSERT_EQ(scanned.includes.size(), 2U);
  EXPECT_EQ(scanned.includes[0], (IncludeDirective{"a/b.h", true, 1}));
  EXPECT_EQ(scanned.includes[1], (IncludeDirective{"c.h", false, 2}));
  EXPECT_EQ(calls_of(scanned), "def kept 10 10\n  call yes 10 18\ndef both 13 13\n");
  ASSERT_EQ(scanned.macros.size(), 3U);
  // ONE is expanded in both(): its name, with F and G, comes after the names of the code.
  ASSERT_EQ(scanned.names.size(), 3U);
  EXPECT_EQ(scanned.macros[0].distinct, 3U);
  EXPECT_EQ(scanned.macros[0].line, 3U);
  EXPECT_EQ(scanned.hashes.size(), 6U);  // kept yes both ONE F G
  EXPECT_EQ(scanned.bytes, "keptyesbothONEFG");
  EXPECT_FALSE(scanned.macros[0].function_like);
  EXPECT_TRUE(scanned.macros[1].function_like);
  EXPECT_FALSE(scanned.macros[2].function_like);
}

// A text of directives, comments and blank lines only gives, from its first pass's
// directives, the facts a whole reading gives; one with code is not taken for one.
TEST(ReadSource, DirectivesOnlyGiveTheFactsOfAReading) {
  const struct {
    std::string_view text;
    bool only;
  } cases[] = {
      {"", true},
      {"/* a licence */\n\n#ifndef REGS_H\n#define REGS_H\n#include <x.h>\n"
       "#define A 0x1 /* one */\n#define F(x) \\\n  ((x) << 2)\n#ifdef Y\n#define A 2\n"
       "#else\n#undef A\n#endif\n#define NAME \"n.h\"\n#include NAME\n#endif // REGS_H",
       true},
      {"#if X\n#define B 1\n#elif Z\n#define B 2\n#endif\n#pragma once\n", true},
      {"#define A 1\nint a = A;\n", false},
      {"#define A 1\n_Pragma(\"x\")\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FileDirectives directives = read_directives(c.text, 0);
    ASSERT_EQ(directives.directives_only, c.only);
    if (!c.only) continue;
    MacroTable table;
    table.add(read_directives(c.text, 0).macros);
    table.settle({}, {});
    const ScannedFile full = facts_of(c.text, 0, table, {}, {});
    const ScannedFile fast =
        facts_of_directives(directives.disk_lines, directives.includes, 0, table, {});
    EXPECT_EQ(fast.disk_lines, full.disk_lines);
    EXPECT_EQ(fast.includes, full.includes);
    EXPECT_EQ(fast.bytes, full.bytes);
    EXPECT_EQ(fast.hashes, full.hashes);
    EXPECT_TRUE(full.names.empty());
    EXPECT_TRUE(fast.names.empty());
    ASSERT_EQ(fast.macros.size(), full.macros.size());
    for (std::size_t m = 0; m < fast.macros.size(); ++m) {
      EXPECT_EQ(fast.macros[m].distinct, full.macros[m].distinct);
      EXPECT_EQ(fast.macros[m].line, full.macros[m].line);
      EXPECT_EQ(fast.macros[m].function_like, full.macros[m].function_like);
      EXPECT_EQ(fast.macros[m].offset, full.macros[m].offset);
    }
  }
}

// A macro of the file's own that names a file is followed; one defined elsewhere, or
// only after the #include, names nothing.
TEST(ReadSource, AnIncludeMayNameItsFileByAMacro) {
  const ScannedFile scanned = read_alone(
      "#ifndef ALLOC\n#define ALLOC \"rax_malloc.h\"\n#endif\n#include ALLOC\n"
      "#include LATER\n#define LATER <later.h>\n#include OTHER\n");
  ASSERT_EQ(scanned.includes.size(), 1U);
  EXPECT_EQ(scanned.includes[0], (IncludeDirective{"rax_malloc.h", false, 4}));
}

TEST(ReadSource, UnclosedBodyEndsOnTheLastLine) {
  EXPECT_EQ(calls_of(read_alone("int f(void) {\n  g();\n\n")), "def f 1 3\n  call g 2 3\n");
}

// Tokens that a macro's arguments bring back keep their own lines, so a closing brace can
// come from a line before the name it closes; a definition still ends at or after it.
TEST(ReadSource, ADefinitionEndsAtOrAfterItsLine) {
  for (const std::string_view text :
       {"#define F(x) x)x\nF(}\nl(){)\n", "#define F(x) x)x\nF(}\nl(){)",
        "#define F(x) x x\nF(}\nl(){)\n"}) {
    const ScannedFile scanned = read_alone(text);
    bool any = false;
    for (const ScannedFile::Name& name : scanned.names) {
      if (!name.definition) continue;
      any = true;
      EXPECT_GE(name.end_or_column, name.line) << text << ": " << calls_of(scanned);
    }
    EXPECT_TRUE(any) << text;
  }
  EXPECT_EQ(calls_of(read_alone("#define F(x) x)x\nF(}\nl(){)\n")), "def l 3 3\ndef l 3 3\n");
}

// On the examples, whose code plays no tricks with macros or conditions, the definitions
// and direct calls are those of the classic scan.
TEST(ReadSource, AgreesWithTheClassicScanOnTheExamples) {
  const std::filesystem::path examples =
      std::filesystem::path(CORVANE_TEST_DATA_DIR).parent_path().parent_path() / "examples";
  // Files whose macros, conditions or declarators the classic scan reads otherwise.
  const std::vector<std::string> tricky = {"ifdef.c", "macro.c", "parens.c", "pointers.c"};
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(examples)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !(name.ends_with(".c") || name.ends_with(".h"))) continue;
    if (std::find(tricky.begin(), tricky.end(), name) != tricky.end()) continue;
    const std::string raw = testing::read_bytes(entry.path());
    EXPECT_EQ(calls_of(read_alone(raw)), calls_of(scan_file(raw, false))) << entry.path();
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

// An #include counts only where the inputs' configuration may read it: the includes of the
// first file that survive, with the other files' macros and the command line settled.
TEST(IncludesRead, ABranchLeftOutBringsNothing) {
  struct Case {
    std::string condition;  // the lines around `#include "x.h"`: before, then after
    std::string after;
    std::vector<std::string> defined, undefined;
    bool kept;
  };
  const Case cases[] = {
      {"", "", {}, {}, true},
      {"#ifdef NOWHERE\n", "#endif\n", {}, {}, false},
      {"#ifndef NOWHERE\n", "#endif\n", {}, {}, true},
      {"#ifdef ELSEWHERE\n", "#endif\n", {}, {}, true},  // another input may define it
      {"#ifdef ELSEWHERE\n", "#endif\n", {}, {"ELSEWHERE"}, false},
      {"#ifdef NOWHERE\n", "#endif\n", {"NOWHERE"}, {}, true},
      {"#if !defined(NO_X) && defined(__GNUC__) && defined(NOWHERE)\n", "#endif\n", {}, {}, false},
      {"#if defined(ELSEWHERE) || defined(NOWHERE)\n", "#endif\n", {}, {}, true},
      {"#if NOWHERE_VERSION > 2\n", "#endif\n", {}, {}, false},
      {"#ifdef __GNUC__\n", "#endif\n", {}, {}, true},
      {"#ifndef __GNUC__\n", "#endif\n", {}, {}, false},
      {"#ifdef NOWHERE\n#else\n", "#endif\n", {}, {}, true},
      {"#ifndef NOWHERE\n#else\n", "#endif\n", {}, {}, false},
      {"#if 0\n", "#endif\n", {}, {}, false},
      {"#if 1\n#else\n", "#endif\n", {}, {}, false},
      {"#ifdef DEAD\n", "#endif\n", {}, {}, false},  // defined only where nothing reads it
      {"#ifndef GUARD_H\n#define GUARD_H\n", "#endif\n", {}, {}, true},
      {"#ifdef NOWHERE\n#elif defined(ELSEWHERE)\n", "#endif\n", {}, {}, true},
      {"#ifdef NOWHERE\n#if 1\n", "#endif\n#endif\n", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const std::string first =
        "#include \"a.h\"\n" + c.condition + "#include \"x.h\"\n" + c.after + "#include \"z.h\"\n";
    const std::string second = "#define ELSEWHERE 1\n#ifdef NOWHERE\n#define DEAD 1\n#endif\n";
    FileDirectives one = read_directives(first, 0);
    const FileDirectives two = read_directives(second, 1);
    MacroTable table;
    const std::uint32_t at = table.add(one.macros);
    (void)table.add(two.macros);
    table.settle_live(c.defined, c.undefined);
    std::string kept;
    for (const IncludeDirective& include :
         includes_read(std::move(one.includes), one.macros.includes, at, table)) {
      kept += include.path + ' ';
    }
    EXPECT_EQ(kept, c.kept ? "a.h x.h z.h " : "a.h z.h ");
  }
}

}  // namespace
}  // namespace corvane::reader
