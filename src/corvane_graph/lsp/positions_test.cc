#include "corvane_graph/lsp/positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::lsp {
namespace {

TEST(LineIndexTest, CountsUtf16CodeUnitsOrUtf8Bytes) {
  // "é" is 2 bytes and 1 unit, "€" 3 bytes and 1 unit, "😀" 4 bytes and 2 units (a pair).
  const std::string text =
      "x\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
      "f();\n";
  const LineIndex lines(text);
  const std::size_t f = text.find('f');
  EXPECT_EQ(lines.position_of(f, Encoding::kUtf16), (Position{1, 4}));
  EXPECT_EQ(lines.position_of(f, Encoding::kUtf8), (Position{1, 9}));
  EXPECT_EQ(lines.offset_of({1, 4}, Encoding::kUtf16), f);
  EXPECT_EQ(lines.offset_of({1, 9}, Encoding::kUtf8), f);
  // A place inside the pair counts as its end.
  EXPECT_EQ(lines.offset_of({1, 3}, Encoding::kUtf16), f);
}

TEST(LineIndexTest, EndsLinesAtLfCrLfAndCrAlone) {
  const std::string text = "a\r\nb\rc\nd";
  const LineIndex lines(text);
  const std::vector<std::pair<char, Position>> cases = {
      {'a', {0, 0}}, {'b', {1, 0}}, {'c', {2, 0}}, {'d', {3, 0}}};
  for (const auto& [c, p] : cases) {
    EXPECT_EQ(lines.position_of(text.find(c), Encoding::kUtf16), p) << c;
    EXPECT_EQ(lines.offset_of(p, Encoding::kUtf16), text.find(c)) << c;
  }
}

TEST(LineIndexTest, TakesPlacesPastALineOrTheTextAsTheirEnds) {
  const std::string text = "ab\r\ncd";
  const LineIndex lines(text);
  EXPECT_EQ(lines.offset_of({0, 99}, Encoding::kUtf16), 2U);  // before the CR LF
  EXPECT_EQ(lines.offset_of({1, 99}, Encoding::kUtf8), 6U);
  EXPECT_EQ(lines.offset_of({7, 0}, Encoding::kUtf16), 6U);
  EXPECT_EQ(lines.position_of(99, Encoding::kUtf16), (Position{1, 2}));
}

TEST(PositionCursorTest, GivesWhatTheLineIndexGivesInOneWalk) {
  const std::vector<std::string> texts = {"",         "abc",
                                          "a\nb\n",   "a\r\nb\rc\n\nd",
                                          "\r\r\n\n", "x\xC3\xA9y\n\xF0\x9F\x98\x80z\xFF\r\nw",
                                          "no end\r"};
  for (const std::string& text : texts) {
    const LineIndex lines(text);
    for (const Encoding e : {Encoding::kUtf16, Encoding::kUtf8}) {
      PositionCursor cursor(text, e);
      for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        EXPECT_EQ(cursor.at(offset), lines.position_of(offset, e)) << text << " @" << offset;
      }
      // A lower offset starts the walk again.
      EXPECT_EQ(cursor.at(0), (Position{0, 0}));
    }
  }
}

TEST(UnitsTest, CountsEachByteOfABrokenSequenceOnce) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},     {"abc", 3},      {"\xC3\xA9", 1}, {"\xF0\x9F\x98\x80", 2},
      {"\xC3", 1}, {"\xFF\xFE", 2}, {"\xE2\x82", 2}, {"\xED\xA0\x80", 3}};  // a surrogate
  for (const auto& [text, units] : cases) EXPECT_EQ(units_in(text, Encoding::kUtf16), units);
}

TEST(RawOffsetsTest, MapsTheConvertedTextBackToTheBytes) {
  // CR LF became LF and "??=" became "#".
  const std::string raw = "a\r\n?\?=b\r\nc";
  const std::string converted = "a\n#b\nc";
  RawOffsets offsets(raw, converted);
  EXPECT_EQ(offsets.raw_of(0), 0U);
  EXPECT_EQ(offsets.raw_of(converted.find('b')), raw.find('b'));
  EXPECT_EQ(offsets.raw_of(converted.find('c')), raw.find('c'));
  EXPECT_EQ(offsets.raw_of(converted.find('b')), raw.find('b'));  // again, from the start
  RawOffsets same("abc", "abc");
  EXPECT_EQ(same.raw_of(2), 2U);
}

}  // namespace
}  // namespace corvane::lsp
