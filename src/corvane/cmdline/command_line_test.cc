/*
 * Checks how arguments become run options, first for the number reader alone and then for whole
 * argument lists. The fixture puts a program name in front of each list, points TMP at a scratch
 * directory and gathers messages in one sink, so a test can compare options, messages and disk
 * together. The rejection test goes past the fixture's helper and uses a new sink per case,
 * because the shared one would still hold the text of earlier cases.
 */
#include "corvane/cmdline/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytes/byte_sink.h"
#include "test_support.h"
#include "texts/glyphs.h"

namespace corvane {
namespace {

// The digits are reduced modulo 65536 and the result is read as a signed 16-bit number: "40000"
// gives 40000 - 65536 = -25536. Reading stops at the first byte that is no digit, and no digits at
// all give 0. The 5000 nines are 10^5000 - 1, and 65536 divides 10^5000, so -1 is left.
TEST(ReadNestNumber, FollowsTheSixteenBitReading) {
  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"7", 7},          {"7x", 7},        {"+5", 5},
      {" \t 12", 12},    {"0", 0},         {"-5", -5},
      {"abc", 0},        {"", 0},          {"65537", 1},
      {"40000", -25536}, {"32767", 32767}, {"32768", -32768},
      {"-65535", 1},     {"- 5", 0},       {"\n5", 0},
      {"+-5", 0},        {"65536", 0},     {std::string(5000, '9'), -1},
  };
  for (const auto& c : cases) {
    // Only the first 20 bytes are shown on failure, which keeps the 5000-digit case readable.
    EXPECT_EQ(read_nest_number(c.text), c.value) << '"' << c.text.substr(0, 20) << '"';
  }
  // Leading zeros of any length change nothing; the value is kept modulo 65536 as it grows.
  EXPECT_EQ(read_nest_number(std::string(1000, '0') + "65539"), 3);
}

class ParseCommandLine : public ::testing::Test {
 protected:
  std::optional<RunOptions> parse(std::vector<std::string> args) {
    args.insert(args.begin(), "corvane");
    return parse_command_line(args, err_);
  }
  std::string messages() { return err_.str(); }
  bool temp_file_exists(const std::string& name = "cvn19921.018") const {
    return std::filesystem::exists(dir_.path() / name);
  }

  // Must stay declared before tmp_, whose initializer reads this path; tmp_ is also destroyed
  // first, while the directory still exists.
  testing::ScratchDir dir_;
  testing::ScopedEnv tmp_{"TMP", dir_.path().c_str()};
  StringSink err_;
};

// "40000" is refused because it wraps to a negative number, not because it is compared with an
// upper limit.
TEST_F(ParseCommandLine, RejectsWithTheMessageOfTheFirstFault) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no filename apointed\n"},
      {{"-h"}, "no filename apointed\n"},
      {{"-c", "-j"}, "no filename apointed\n"},
      {{"a.c", "-f"}, "    *** no function name ***\n"},
      {{"a.c", "-t"}, "    *** no tempory file name ***\n"},
      {{"a.c", "-n"}, "   *** invalid nest number ***\n"},
      {{"a.c", "-n", "0"}, "   *** invalid nest number ***\n"},
      {{"a.c", "-n", "-5"}, "   *** invalid nest number ***\n"},
      {{"a.c", "-n", "abc"}, "   *** invalid nest number ***\n"},
      {{"a.c", "-n", "40000"}, "   *** invalid nest number ***\n"},
      // A bad value is reported even when no file is named, and the first fault wins.
      {{"-n", "0"}, "   *** invalid nest number ***\n"},
      {{"-x", "-n", "0", "-f"}, "un recognized option \"-x\"\n   *** invalid nest number ***\n"},
      {{"-f", "main", "-t"}, "    *** no tempory file name ***\n"},
  };
  for (const auto& c : cases) {
    StringSink err;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "corvane");
    EXPECT_FALSE(parse_command_line(args, err).has_value());
    EXPECT_EQ(err.str(), c.message) << ::testing::PrintToString(c.args);
  }
  EXPECT_FALSE(temp_file_exists()) << "a rejected command line leaves no intermediate file";
}

TEST_F(ParseCommandLine, ReadsEveryOption) {
  // Files and options are mixed here to show that files may stand anywhere and keep their order;
  // "7x" counts as 7.
  const std::optional<RunOptions> options =
      parse({"-c", "a.c", "-f", "main", "-n", "7x", "-j", "b.c", "-t", "work.tmp"});
  ASSERT_TRUE(options.has_value());
  EXPECT_TRUE(options->c_switch);
  EXPECT_EQ(options->max_nest, 7);
  EXPECT_EQ(options->function_name, "main");
  EXPECT_TRUE(options->j_switch);
  EXPECT_FALSE(options->h_switch);
  EXPECT_EQ(options->files, (std::vector<std::string>{"a.c", "b.c"}));
  EXPECT_EQ(options->temp_path, dir_.file("work.tmp"));
  EXPECT_FALSE(temp_file_exists("work.tmp")) << "parsing creates no file";
  EXPECT_EQ(messages(), "");
}

TEST_F(ParseCommandLine, DefaultsWithoutOptions) {
  const std::optional<RunOptions> options = parse({"a.c"});
  ASSERT_TRUE(options.has_value());
  EXPECT_FALSE(options->c_switch);
  EXPECT_EQ(options->max_nest, 32);
  EXPECT_FALSE(options->function_name.has_value());
  EXPECT_EQ(options->temp_path, dir_.file("cvn19921.018"));
  EXPECT_FALSE(options->j_switch);
}

// "-h" is consumed as the value of -f, so it never acts as a switch, and of two -t options the
// later one wins.
TEST_F(ParseCommandLine, ValuesAreTheNextArgumentWhateverItLooksLike) {
  const std::optional<RunOptions> options = parse({"-f", "-h", "-t", "a", "-t", "b", "x.c"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->function_name, "-h");
  EXPECT_FALSE(options->h_switch);
  EXPECT_EQ(options->temp_path, dir_.file("b"));
  EXPECT_FALSE(temp_file_exists("a"));
  EXPECT_EQ(options->files, std::vector<std::string>{"x.c"});
}

// A lone "-", longer words and the empty string become files without a message. An unknown
// two-byte option is reported, yet it is kept as a file too and does not reject the line.
TEST_F(ParseCommandLine, OnlyTwoByteDashArgumentsAreOptions) {
  const std::optional<RunOptions> options =
      parse({"-", "-help", "-nest", "", "-x", "-C", "--", "-h"});
  ASSERT_TRUE(options.has_value());
  EXPECT_TRUE(options->h_switch);
  EXPECT_EQ(options->files,
            (std::vector<std::string>{"-", "-help", "-nest", "", "-x", "-C", "--"}));
  EXPECT_EQ(messages(),
            "un recognized option \"-x\"\n"
            "un recognized option \"-C\"\n"
            "un recognized option \"--\"\n");
}

}  // namespace
}  // namespace corvane
