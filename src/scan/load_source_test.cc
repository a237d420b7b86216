#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "scan/source_text.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

struct Load {
  std::string_view raw;
  std::string_view text;
};

constexpr Load kLoads[] = {
    {"", ""},
    {"a?\?=b", "a#b"},
    {"?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-", "#[\\]^{|}~"},
    {"x ?\?! y ?\?' z", "x | y ^ z"},
    {"?\?x", "?\?x"},
    {"?\?\?=", "?#"},  // the third `?` pairs with the second
    {"?\?\?\?(", "?\?["},
    {"?\?\?\?=", "?\?#"},
    {"?\?\?", "?\?\?"},
    {"?\?=?\?=", "##"},
    {"?=?(", "?=?("},
    {"ab?\?", "ab?\?"},  // both stay at the end of input
    {"a?\?\032=", "a?\?"},
    {"?\?/\r\nx", "\\\nx"},  // a splice made of a trigraph
    {"?\?\r\n=", "?\?\n="},
    {"a\r\nb\rc\r", "a\nb\rc\r"},
    {"\r\r\n", "\r\n"},
    {"ab\032cd", "ab"},
    {"\032int f() { }", ""},
    {"a\0b?\?=\0"sv, "a\0b#\0"sv},  // NUL bytes are stored like any other
    {"f(\"\x95\\\");", "f(\"\x95\\\");"},
};

TEST(ReadSourceTest, ConvertsTextAndReplacesTrigraphs) {
  for (const Load& load : kLoads) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, load.raw.size() + 1}) {
      testing::ChunkedReader raw(load.raw, chunk);
      std::string block(load.raw.size() + 1, '@');
      const std::size_t length = read_source(raw, block);
      EXPECT_EQ(std::string_view(block.data(), length), load.text)
          << "raw " << ::testing::PrintToString(std::string(load.raw)) << ", chunk " << chunk;
      EXPECT_EQ(block[length], '\0');
    }
  }
}

TEST(ReadSourceTest, ReadsNoMoreThanTheBlockHolds) {
  // As for a file that grew after it was measured: the bytes beyond stay unread.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{64}}) {
    testing::ChunkedReader raw("?\?=ab\r\ncdef", chunk);
    std::string block(7, '@');
    EXPECT_EQ(read_source(raw, block), 4u);
    EXPECT_EQ(block.substr(0, 5), std::string_view("#ab\r\0", 5));
    EXPECT_EQ(raw.get(), '\n');
  }
}

class LoadSourceTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, std::string_view bytes) {
    return scratch_.write(name, bytes);
  }

  testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
  StringSink err_;
};

TEST_F(LoadSourceTest, ReadsAFileAsDosText) {
  const std::string path = write("main.c", "int main()\r\n?\?<\r\n  f(); \032}junk");
  const std::optional<SourceText> text = load_source(path, err_);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->live(), "int main()\n{\n  f(); ");
  EXPECT_EQ(text->length, text->live().size());
  EXPECT_EQ(err_.str(), "    now reading " + path + "\n");
}

TEST_F(LoadSourceTest, AnEmptyFileIsAnEmptyText) {
  const std::string path = write("empty.c", "");
  const std::optional<SourceText> text = load_source(path, err_);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->length, 0u);
  EXPECT_EQ(text->bytes[0], '\0');
  EXPECT_EQ(err_.str(), "    now reading " + path + "\n");
}

TEST_F(LoadSourceTest, KeepsNulBytesButTheTextEndsAtTheFirst) {
  // Not "nul.c": that is the null device on DOS and Windows, whatever the extension.
  const std::string path = write("nulbyte.c", "f();\0g();"sv);
  const std::optional<SourceText> text = load_source(path, err_);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->length, 9u);
  EXPECT_EQ(text->live(), "f();");
  EXPECT_EQ(std::string_view(text->bytes.get(), 10), "f();\0g();\0"sv);
}

TEST_F(LoadSourceTest, LoadsTheLargestSize) {
  // CR LF pairs count two bytes on disk and one in memory.
  std::string bytes(65535 - 2, 'x');
  bytes += "\r\n";
  const std::string path = write("big.c", bytes);
  const std::optional<SourceText> text = load_source(path, err_);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->length, 65534u);
  EXPECT_EQ(text->bytes[65533], '\n');
  EXPECT_EQ(text->bytes[65534], '\0');
}

TEST_F(LoadSourceTest, SkipsAFileOneByteTooBig) {
  const std::string path = write("huge.c", std::string(65536, 'x'));
  EXPECT_FALSE(load_source(path, err_));
  EXPECT_EQ(err_.str(), "    now reading " + path + "\napointed file is too big\n");
}

TEST_F(LoadSourceTest, CantFindAMissingFileOrADirectory) {
  for (const std::string name : {"missing.c", "dir.c"}) {
    if (name == "dir.c") fs::create_directory(dir_ / name);
    StringSink err;
    const std::string path = (dir_ / name).string();
    EXPECT_FALSE(load_source(path, err));
    EXPECT_EQ(err.str(), "    can't find " + path + "\n");
  }
}

#if !defined(_WIN32)  // links made by symlink() are a POSIX matter
TEST_F(LoadSourceTest, FollowsASymbolicLink) {
  write("real.c", "f()");
  fs::create_symlink("real.c", dir_ / "link.c");
  const std::optional<SourceText> text = load_source((dir_ / "link.c").string(), err_);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->live(), "f()");
}
#endif

}  // namespace
}  // namespace corvane
