#include "platform/text_decoder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <optional>

namespace corvane {
namespace {

TEST(TextDecoderTest, DecodesShiftJisAndRefusesWhatDoesNotDecode) {
  const Result<TextDecoder> sjis = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(sjis);
  EXPECT_EQ(sjis->decode("a\x83\x65").value_or("refused"), "a\xE3\x83\x86");
  EXPECT_EQ(sjis->decode("\x8A\xBF\x8E\x9A").value_or("refused"), "\xE6\xBC\xA2\xE5\xAD\x97");
  EXPECT_EQ(sjis->decode("bad\x83").error().number, EILSEQ);
  EXPECT_EQ(sjis->decode("ok").value_or("refused"),
            "ok");  // no state is left from the failure before
  EXPECT_EQ(sjis->decode("").value_or("refused"), "");
  EXPECT_FALSE(TextDecoder::open("NO-SUCH-ENCODING"));
}

TEST(TextDecoderTest, KeepsItsConversionWhenMoved) {
  Result<TextDecoder> first = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(first);
  const TextDecoder moved = std::move(*first);
  EXPECT_EQ(moved.decode("\x83\x65").value_or("refused"), "\xE3\x83\x86");
}

}  // namespace
}  // namespace corvane
