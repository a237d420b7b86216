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

// After a broken header the length of what follows is unknown: the reader passes over it
// up to the next well-formed header, which may follow the broken message's body at once.
TEST(FrameReaderTest, FindsTheNextHeaderAfterABrokenOne) {
  struct Case {
    std::string stream;
    std::vector<std::string> frames;
  };
  const std::string request = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"shutdown\"}";
  const std::vector<Case> cases = {
      {"Content-Type: a\r\n\r\n" + request + frame("ok"),
       {"!a header without Content-Length", "ok"}},
      {"Content-Length: 51\n\n" + request + frame("ok"),
       {"!a header line ended by LF alone, not CR LF", "ok"}},
      {"Content-Length: 51\r\nContent-Length: 51\r\n\r\n" + request + frame("ok"),
       {"!two Content-Length fields", "ok"}},
      // A field's name in the body is no header: the one that starts without fault is.
      {"Content-Type: a\r\n\r\n{\"t\":\"Content-Length: 5\"}" + frame("ok"),
       {"!a header without Content-Length", "ok"}},
      {"Content-Type: a\r\n\r\n{\"t\":\"content-type:\n\"}" + frame("ok"),
       {"!a header without Content-Length", "ok"}},
      // A header after a broken one that is broken itself is refused too.
      {"Content-Length: nine\r\n\r\nContent-Type: x\r\n\r\n" + frame("ok"),
       {"!a Content-Length that is no number", "!a header without Content-Length", "ok"}},
      // Other fields before the length are passed over with the rest.
      {"Content-Type: a\r\n\r\nxyzContent-Type: b\r\nContent-Length: 2\r\n\r\nok" + frame("{}"),
       {"!a header without Content-Length", "ok", "{}"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {1U, 5U, 1000U}) {
      EXPECT_EQ(frames_of(c.stream, piece), c.frames) << c.stream << " in pieces of " << piece;
    }
  }
}

// A line ended by LF alone is refused as it comes, not when the next message has come.
TEST(FrameReaderTest, RefusesALineEndedByLfAloneAtOnce) {
  FrameReader reader;
  reader.feed("Content-Length: 2\n");
  const std::optional<Frame> f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->ok());
  reader.feed("\n{}");
  EXPECT_FALSE(reader.next());
  reader.feed(frame("next"));
  const std::optional<Frame> g = reader.next();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->body, "next");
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
