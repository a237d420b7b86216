#include "bytes/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include "test_support.h"

namespace corvane {
namespace {

// Reads everything, one byte at a time or by plain runs where they are offered.
std::string read_all(DosTextReader& in, bool use_runs) {
  std::string text;
  for (;;) {
    if (use_runs) {
      const std::span<const char> run = in.plain_run();
      if (!run.empty()) {
        text.append(run.data(), run.size());
        in.skip(run.size());
        continue;
      }
    }
    const int c = in.get();
    if (c == DosTextReader::kEnd) return text;
    text += static_cast<char>(c);
  }
}

struct Conversion {
  std::string_view raw;
  std::string_view delivered;
};

constexpr Conversion kConversions[] = {
    {"", ""},
    {"ab\r\ncd\r\n", "ab\ncd\n"},
    {"a\rb", "a\rb"},        // a lone CR stays
    {"a\r", "a\r"},          // also as the last byte
    {"\r\r\n\n", "\r\n\n"},  // only the CR directly before the LF goes
    {"a\n\rb", "a\n\rb"},    // LF CR is no pair
    {"ab\032cd\r\n", "ab"},  // the first 0x1A ends the input
    {"\032abc", ""},
    {"a\r\032b", "a\r"},
    {std::string_view("a\0b\r\n", 5), std::string_view("a\0b\n", 4)},
    {"\xFF\x80\x0C\x1B", "\xFF\x80\x0C\x1B"},
};

TEST(DosTextReaderTest, ConvertsLineEndsAndStopsAtTheEndOfFileByte) {
  for (const Conversion& c : kConversions) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.raw.size() + 1}) {
      for (const bool use_runs : {false, true}) {
        testing::ChunkedReader raw(c.raw, chunk);
        DosTextReader in(raw);
        EXPECT_EQ(read_all(in, use_runs), c.delivered)
            << "raw " << ::testing::PrintToString(std::string(c.raw)) << ", chunk " << chunk
            << (use_runs ? ", by runs" : ", by bytes");
      }
    }
  }
}

TEST(DosTextReaderTest, EndStaysEndAfterTheEndOfFileByte) {
  MemoryReader raw("a\032b");
  DosTextReader in(raw);
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), DosTextReader::kEnd);
  EXPECT_EQ(in.get(), DosTextReader::kEnd);
  EXPECT_TRUE(in.plain_run().empty());
}

TEST(DosTextReaderTest, PushedBackByteIsDeliveredAgainBeforeAnyRun) {
  MemoryReader raw("x\r\nyz");
  DosTextReader in(raw);
  EXPECT_EQ(in.get(), 'x');
  const int lf = in.get();
  EXPECT_EQ(lf, '\n');
  in.unget(lf);
  EXPECT_TRUE(in.plain_run().empty());
  EXPECT_EQ(in.get(), '\n');
  const std::span<const char> run = in.plain_run();
  EXPECT_EQ(std::string_view(run.data(), run.size()), "yz");
  in.skip(1);
  EXPECT_EQ(in.get(), 'z');
  in.unget(DosTextReader::kEnd);  // nothing to push back
  EXPECT_EQ(in.get(), DosTextReader::kEnd);
}

}  // namespace
}  // namespace corvane
