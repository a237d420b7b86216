#include "bytes/byte_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "test_support.h"

namespace corvane {
namespace {

TEST(ByteReaderTest, ReadIntoTakesBufferedBytesFirstThenWhatFits) {
  const std::string input = "abcdefghij";
  for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    testing::ChunkedReader in(input, step);
    EXPECT_EQ(in.get(), 'a');
    std::string dest(4, '@');
    EXPECT_EQ(in.read_into(dest), 4u) << step;
    EXPECT_EQ(dest, "bcde") << step;
    EXPECT_EQ(in.get(), 'f') << step;
    std::string rest(10, '@');
    EXPECT_EQ(in.read_into(rest), 4u) << step;  // fewer at the end of input
    EXPECT_EQ(rest.substr(0, 4), "ghij") << step;
    EXPECT_EQ(in.read_into(rest), 0u) << step;
    EXPECT_EQ(in.get(), ByteReader::kEnd) << step;
  }
}

TEST(FileReaderTest, ReadIntoGoesPastTheBufferAndKeepsTheLimit) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("f.c", std::string(100000, 'x') + "tail");
  Result<std::unique_ptr<FileReader>> opened = FileReader::open(path, FollowLinks::kNo);
  ASSERT_TRUE(opened);
  const std::unique_ptr<FileReader> file = std::move(opened).value();
  EXPECT_EQ(file->measured_size().value_or(0), 100004u);
  file->set_limit(100002);
  EXPECT_EQ(file->get(), 'x');  // fills the buffer
  std::string dest(200000, '@');
  EXPECT_EQ(file->read_into(dest), 100001u);
  EXPECT_EQ(dest.substr(99998, 3), "xta");
  EXPECT_EQ(file->get(), ByteReader::kEnd);
}

}  // namespace
}  // namespace corvane
