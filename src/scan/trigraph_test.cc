#include "scan/trigraph.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(MapTrigraphTest, GivesTheNineMeanings) {
  const std::string third = "=(/)'<!>-";
  const std::string meaning = "#[\\]^{|}~";
  for (std::size_t i = 0; i < third.size(); ++i) {
    const std::string bytes = third.substr(i, 1) + "z";
    MemoryReader raw(bytes);
    DosTextReader in(raw);
    EXPECT_EQ(map_trigraph(in), static_cast<unsigned char>(meaning[i])) << third[i];
    EXPECT_EQ(in.get(), 'z');  // nothing was pushed back
  }
}

TEST(MapTrigraphTest, PushesBackAByteThatMakesNoTrigraph) {
  for (const char c : std::string("?x\n\\ [")) {
    const std::string bytes(1, c);
    MemoryReader raw(bytes);
    DosTextReader in(raw);
    EXPECT_EQ(map_trigraph(in), 0) << c;
    EXPECT_EQ(in.get(), static_cast<unsigned char>(c));
    EXPECT_EQ(in.get(), DosTextReader::kEnd);
  }
}

TEST(MapTrigraphTest, ReportsTheEndOfInput) {
  MemoryReader raw("\x1A=");
  DosTextReader in(raw);
  EXPECT_EQ(map_trigraph(in), -1);
  EXPECT_EQ(in.get(), DosTextReader::kEnd);
}

}  // namespace
}  // namespace corvane
