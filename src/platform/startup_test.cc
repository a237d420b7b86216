#include "platform/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(WildcardMatch, StarIsAnyRunAndQuestionMarkOneByte) {
  const struct {
    std::string_view pattern, name;
    bool match;
  } cases[] = {
      {"*.c", "a.c", true},
      {"*.c", ".c", true},
      {"*.c", "a.h", false},
      {"*", "", true},
      {"?", "", false},
      {"?.c", "ab.c", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*.C", "a.c", false},
      {"**x", "x", true},
      {"a?c",
       "a\x82"
       "c",
       true},
      {"*a", "baaa", true},
      {"a*", "a*b", true},
      {"a*b", "a*b", true},
      {"a*c", "a*b", false},
      {"*?", "*", true},
      {"a?", "a?", true},
      {"??", "?", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

// The plain definition of the match, tried at every split: the reference for the fast matcher.
bool reference_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (reference_match(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front()) &&
         reference_match(pattern.substr(1), name.substr(1));
}

TEST(WildcardMatch, AgreesWithThePlainDefinitionOnRandomNames) {
  // A small alphabet with '*' and '?' among the name bytes, so that literal wildcard bytes in
  // names meet every kind of pattern byte.
  constexpr std::string_view kAlphabet = "ab*?";
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::size_t> length(0, 7);
  std::uniform_int_distribution<std::size_t> byte(0, kAlphabet.size() - 1);
  const auto draw = [&] {
    std::string s(length(random), ' ');
    for (char& c : s) c = kAlphabet[byte(random)];
    return s;
  };
  int matches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = draw();
    const std::string name = draw();
    const bool expected = reference_match(pattern, name);
    matches += expected ? 1 : 0;
    ASSERT_EQ(wildcard_match(pattern, name), expected) << pattern << " ~ " << name;
  }
  EXPECT_GT(matches, 1000);  // both outcomes are well represented
}

TEST(DosNameLess, ComparesShiftJisCharactersAsOneValue) {
  // 0xA1 is a single-byte character (161); 0x82 0xA0 one double-byte character (0x82A0).
  EXPECT_TRUE(dos_name_less("\xA1.c", "\x82\xA0.c"));
  EXPECT_FALSE(dos_name_less("\x82\xA0.c", "\xA1.c"));
  EXPECT_TRUE(dos_name_less("a", "ab"));
  EXPECT_FALSE(dos_name_less("ab", "a"));
  EXPECT_FALSE(dos_name_less("a", "a"));
  EXPECT_TRUE(dos_name_less("B", "a"));  // by value: upper case first
  EXPECT_TRUE(dos_name_less("\x82", "\x82\x40"));
}

class ExpandArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.c", "a.c", "\x82\xA0.c", "\xA1.c", ".hidden.c", "notes.txt"}) {
      dir_.write(name, "");
    }
    fs::create_directory(dir_.path() / "sub.c");
    fs::create_symlink(dir_.path() / "a.c", dir_.path() / "link.c");
    fs::create_symlink(dir_.path() / "gone", dir_.path() / "dangling.c");
    mkfifo(dir_.file("pipe.c").c_str(), 0600);
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  static std::vector<std::string> expand(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "corvane");
    std::vector<std::string> args = expand_arguments(argv);
    EXPECT_EQ(args.at(0), "corvane");
    args.erase(args.begin());
    return args;
  }

  testing::ScratchDir dir_;
  fs::path previous_;
};

TEST_F(ExpandArguments, ReplacesAPatternWithItsSortedMatches) {
  EXPECT_EQ(expand({"-f", "main", "*.c", "x"}),
            (std::vector<std::string>{"-f", "main", "a.c", "b.c", "link.c", "sub.c", "\xA1.c",
                                      "\x82\xA0.c", "x"}));
}

TEST_F(ExpandArguments, KeepsTheDirectoryPart) {
  const std::string prefix = dir_.path().string() + "/";
  const std::string pattern = prefix + "?.c";
  EXPECT_EQ(expand({pattern.c_str()}),
            (std::vector<std::string>{prefix + "a.c", prefix + "b.c", prefix + "\xA1.c"}));
}

TEST_F(ExpandArguments, StarMatchesNamesThatHoldAStar) {
  dir_.write("a*b.h", "");
  dir_.write("ab.h", "");
  EXPECT_EQ(expand({"a*.h"}), (std::vector<std::string>{"a*b.h", "ab.h"}));
}

TEST_F(ExpandArguments, LeavesUnmatchedQuotedAndPlainArgumentsAlone) {
  EXPECT_EQ(expand({"*.none", "\"*.c\"", "say\"s\"", "plain.c", "", "nodir/*.c"}),
            (std::vector<std::string>{"*.none", "*.c", "says", "plain.c", "", "nodir/*.c"}));
}

}  // namespace
}  // namespace corvane
