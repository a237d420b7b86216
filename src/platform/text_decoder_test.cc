#include "platform/text_decoder.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

TEST(TextDecoderTest, DecodesShiftJisAndRefusesWhatDoesNotDecode) {
  const std::optional<TextDecoder> sjis = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(sjis);
  EXPECT_EQ(sjis->decode("a\x83\x65"), "a\xE3\x83\x86");
  EXPECT_EQ(sjis->decode("\x8A\xBF\x8E\x9A"), "\xE6\xBC\xA2\xE5\xAD\x97");
  EXPECT_EQ(sjis->decode("bad\x83"), std::nullopt);
  EXPECT_EQ(sjis->decode("ok"), "ok");  // no state is left from the failure before
  EXPECT_EQ(sjis->decode(""), "");
  EXPECT_FALSE(TextDecoder::open("NO-SUCH-ENCODING"));
}

TEST(TextDecoderTest, KeepsItsConversionWhenMoved) {
  std::optional<TextDecoder> first = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(first);
  const TextDecoder moved = std::move(*first);
  EXPECT_EQ(moved.decode("\x83\x65"), "\xE3\x83\x86");
}

}  // namespace
}  // namespace corvane
