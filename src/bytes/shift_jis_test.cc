#include "bytes/shift_jis.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ShiftJisTest, LeadBytesEndAtTheRangeBounds) {
  struct Case {
    unsigned char byte;
    bool lead;
  };
  for (const Case c : {Case{0x00, false}, Case{0x7F, false}, Case{0x80, false}, Case{0x81, true},
                       Case{0x9F, true}, Case{0xA0, false}, Case{0xDF, false}, Case{0xE0, true},
                       Case{0xFC, true}, Case{0xFD, false}, Case{0xFF, false}}) {
    EXPECT_EQ(is_shift_jis_lead(c.byte), c.lead) << int{c.byte};
  }
}

TEST(ShiftJisTest, SignedAndUnsignedBytesAgree) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(is_shift_jis_lead(static_cast<char>(b)),
              is_shift_jis_lead(static_cast<unsigned char>(b)))
        << b;
  }
}

}  // namespace
}  // namespace corvane
