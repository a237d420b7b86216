#include "platform/input_files.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace corvane {
namespace {

// Returns the bytes read from `path` under `rules`, or the reason there are none.
std::string read(const std::string& path, const ReadRules& rules = {}) {
  const Result<WholeFile> file = read_whole_file(path, rules);
  return file ? std::string(file->contents.bytes()) : "error: " + file.error().text;
}

TEST(ReadWholeFileTest, ReadsAnySizeOrGivesTheSystemsReason) {
  const testing::ScratchDir dir;
  const std::string big(300000, 'x');
  EXPECT_EQ(read(dir.write("big.c", big)), big);
  EXPECT_EQ(read(dir.write("crlf.c", "f();\r\n\x1a")), "f();\r\n\x1a");
  EXPECT_EQ(read(dir.write("empty.c", "")), "");
  EXPECT_EQ(read(dir.file("gone.c")), "error: No such file or directory");
  EXPECT_EQ(read(dir.file("no/such/dir.c")), "error: No such file or directory");
  EXPECT_EQ(read(dir.path().string()), "error: Is a directory");
}

TEST(ReadWholeFileTest, RefusesARegularFileLargerThanAllowedAndAnotherFileThanExpected) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("a.c", "0123456789");
  ReadRules rules;
  rules.max_regular = 10;
  EXPECT_EQ(read(path, rules), "0123456789");
  rules.max_regular = 9;
  EXPECT_EQ(read(path, rules), "error: File too large");

  const Result<PathFacts> a = examine_path(path);
  const Result<PathFacts> b = examine_path(dir.write("b.c", "b"));
  ASSERT_TRUE(a && b && a->identity && b->identity);
  EXPECT_TRUE(a->regular && !a->directory);
  EXPECT_EQ(a->size, 10U);
  EXPECT_NE(*a->identity, *b->identity);
  rules = {};
  rules.expected = b->identity;
  EXPECT_EQ(read(path, rules), std::string("error: ") + kReplacedText);
  rules.expected = a->identity;
  const Result<WholeFile> file = read_whole_file(path, rules);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->identity, a->identity);

  const Result<PathFacts> d = examine_path(dir.path().string());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->directory && !d->regular);
  EXPECT_EQ(examine_path(dir.file("gone.c")).error().text, "No such file or directory");
}

}  // namespace
}  // namespace corvane
