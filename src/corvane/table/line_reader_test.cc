/*
 * Checks where LineReader cuts its input, reading each case once from memory and then in small
 * chunks. The pieces must not depend on how the input arrives.
 */
#include "corvane/table/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace corvane {
namespace {

// Returns every piece, "+" in front of those that continue a line.
std::vector<std::string> pieces(ByteReader& in) {
  LineReader lines(in);
  std::vector<std::string> out;
  while (const auto piece = lines.next()) {
    // Copied at once, because the piece's bytes are only valid until the next call of next().
    out.push_back((piece->continues_line ? "+" : "") + std::string(piece->bytes));
  }
  return out;
}

struct PieceCase {
  std::string input;
  std::vector<std::string> expected;

  friend void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.input);
  }
};

class LineReaderTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(LineReaderTest, CutsPiecesAtLineEndsAndAtTheBuffer) {
  const PieceCase& c = GetParam();
  MemoryReader whole(c.input);
  EXPECT_EQ(pieces(whole), c.expected);
  // Small steps make lines straddle chunks, so pieces are gathered in the line buffer; 79 is
  // exactly the longest piece, 80 one byte more.
  for (const std::size_t step :
       {std::size_t{1}, std::size_t{7}, std::size_t{79}, std::size_t{80}}) {
    testing::ChunkedReader trickle(c.input, step);
    EXPECT_EQ(pieces(trickle), c.expected) << "step " << step;
  }
}

// 78 letters and a line feed just fill a piece of 79 bytes; with 79 letters the line feed no
// longer fits and follows as a piece of its own, "+\n".
const std::string k78 = std::string(78, 'a');
const std::string k79 = std::string(79, 'b');

INSTANTIATE_TEST_SUITE_P(
    Pieces, LineReaderTest,
    ::testing::Values(PieceCase{"", {}}, PieceCase{"a\n", {"a\n"}},
                      PieceCase{"a\nbc", {"a\n", "bc"}}, PieceCase{"\n\n", {"\n", "\n"}},
                      PieceCase{k78 + "\nz\n", {k78 + "\n", "z\n"}},
                      PieceCase{k79 + "\nz\n", {k79, "+\n", "z\n"}},
                      PieceCase{k79 + k79 + "c\n", {k79, "+" + k79, "+c\n"}},
                      PieceCase{k79 + k79, {k79, "+" + k79}},
                      PieceCase{std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}}));

}  // namespace
}  // namespace corvane
