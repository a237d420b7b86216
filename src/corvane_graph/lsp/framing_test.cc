#include "corvane_graph/lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::lsp {
namespace {

// Returns what the reader gives for `stream` fed in pieces of `piece` bytes: each body, or
// "!" and the error for a refused header.
std::vector<std::string> frames_of(const std::string& stream, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(std::string_view(stream).substr(at, piece));
    while (std::optional<Frame> f = reader.next())
      out.push_back(f->ok() ? f->body : "!" + f->error);
  }
  return out;
}

TEST(FrameReaderTest, TakesBodiesWhateverPiecesTheyComeIn) {
  const std::string stream = frame("{\"a\":1}") + frame("") + frame("{\"b\":\"\xC3\xA9\"}");
  for (const std::size_t piece : {1U, 2U, 7U, 1000U}) {
    EXPECT_EQ(frames_of(stream, piece),
              (std::vector<std::string>{"{\"a\":1}", "", "{\"b\":\"\xC3\xA9\"}"}))
        << piece;
  }
}

TEST(FrameReaderTest, ReadsHeadersAsTheBaseProtocolWritesThem) {
  struct Case {
    std::string stream;
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      // Other fields are passed over; the name's case does not count.
      {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: 2\r\n\r\n{}",
       {"{}"}},
      {"Content-Length:   3  \r\n\r\nabc", {"abc"}},
      // A broken header is refused, and the stream goes on after it.
      {"Content-Length: x\r\n\r\n" + frame("ok"), {"!a Content-Length that is no number", "ok"}},
      {"Content-Length: -1\r\n\r\n" + frame("ok"), {"!a Content-Length that is no number", "ok"}},
      {"Content-Type: a\r\n\r\n" + frame("ok"), {"!a header without Content-Length", "ok"}},
      {"garbage\r\n\r\n" + frame("ok"), {"!a header line without a colon", "ok"}},
      // A body not all there yet gives nothing.
      {"Content-Length: 10\r\n\r\nabc", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames_of(c.stream, 1000), c.frames) << c.stream;
}

TEST(FrameReaderTest, PassesOverABodyTooLongToTake) {
  FrameReader reader;
  reader.feed("Content-Length: " + std::to_string(FrameReader::kMaxBody + 1) + "\r\n\r\nxyz");
  std::optional<Frame> f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->ok());
  // The rest of the long body is dropped as it comes; the message after it is read.
  reader.feed(std::string(1000, 'x'));
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.partial());
}

TEST(FrameReaderTest, RefusesAHeaderThatNeverEnds) {
  FrameReader reader;
  reader.feed(std::string(70000, 'a'));
  const std::optional<Frame> f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->ok());
  reader.feed(frame("next"));
  const std::optional<Frame> g = reader.next();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->body, "next");
}

}  // namespace
}  // namespace corvane::lsp
