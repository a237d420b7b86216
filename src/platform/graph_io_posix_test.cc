#include "platform/graph_io.h"
#include "platform/text_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace corvane {
namespace {

TEST(ReadWholeFileTest, ReadsAnySizeOrGivesTheSystemsReason) {
  const testing::ScratchDir dir;
  const std::string big(300000, 'x');
  EXPECT_EQ(read_whole_file(dir.write("big.c", big)).bytes(), big);
  EXPECT_EQ(read_whole_file(dir.file("gone.c")).error, "No such file or directory");
  EXPECT_EQ(read_whole_file(dir.path().string()).error, "Is a directory");
  const FileContents empty = read_whole_file(dir.write("empty.c", ""));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.bytes().empty());
}

TEST(ListSourcesTest, FindsCAndHFilesBelowInByteOrderWithoutFollowingDirectoryLinks) {
  const testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "src" / "lib");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  dir.write("src/main.c", "");
  dir.write("src/B.h", "");
  dir.write("src/lib/x.c", "");
  dir.write("src/notes.txt", "");
  dir.write("src/.c", "");
  dir.write("elsewhere/hidden.c", "");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "src" / "link");
  const std::string root = dir.file("src");
  const DirectoryListing listing = list_sources(root);
  EXPECT_EQ(listing.files,
            (std::vector<std::string>{root + "/B.h", root + "/lib/x.c", root + "/main.c"}));
  EXPECT_TRUE(listing.errors.empty());
  EXPECT_TRUE(is_directory(root));
  EXPECT_FALSE(is_directory(root + "/main.c"));
}

TEST(OutputFileTest, WritesAndReportsWhereItCantOpen) {
  const testing::ScratchDir dir;
  std::string error;
  std::unique_ptr<OutputFile> file = OutputFile::create(dir.file("out.json"), error);
  ASSERT_TRUE(file);
  file->write("{}\n");
  EXPECT_EQ(file->close(), "");
  EXPECT_EQ(testing::read_bytes(dir.file("out.json")), "{}\n");
  EXPECT_FALSE(OutputFile::create(dir.file("no/such/dir"), error));
  EXPECT_EQ(error, "No such file or directory");
}

TEST(TextDecoderTest, DecodesShiftJisAndRefusesWhatDoesNotDecode) {
  const std::optional<TextDecoder> sjis = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(sjis);
  EXPECT_EQ(sjis->decode("a\x83\x65"), "a\xE3\x83\x86");
  EXPECT_EQ(sjis->decode("bad\x83"), std::nullopt);
  EXPECT_EQ(sjis->decode("ok"), "ok");  // no state is left from the failure before
  EXPECT_FALSE(TextDecoder::open("NO-SUCH-ENCODING"));
}

}  // namespace
}  // namespace corvane
