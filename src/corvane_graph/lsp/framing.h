// The base protocol's framing: each message is a header of "Name: value" lines ended by
// CR LF and closed by an empty line, with one Content-Length, then that many bytes of body.
// Bytes are fed as they arrive and whole bodies taken out. A broken header (no
// Content-Length, two of them, a line ended by LF alone) is reported, and since the length
// of what follows it is then unknown, the stream is passed over up to the next well-formed
// header, wherever it starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::lsp {

// One message taken from the stream: its body, or why the header before it was refused.
struct Frame {
  std::string body;
  std::string error;  // empty for a message; else the header was refused and passed over
  [[nodiscard]] bool ok() const { return error.empty(); }
};

class FrameReader {
 public:
  // The largest body taken; a longer one is refused and its bytes passed over.
  static constexpr std::size_t kMaxBody = std::size_t{256} << 20;

  // Adds `bytes`, the next bytes of the stream.
  void feed(std::string_view bytes);

  // Returns the next message, or a refused header, once all its bytes have been fed;
  // nullopt while more are needed.
  [[nodiscard]] std::optional<Frame> next();

  // Returns true when fed bytes are waiting for the rest of their message.
  [[nodiscard]] bool partial() const { return start_ < buffer_.size() || skip_ > 0; }

 private:
  // Drops the consumed front of the buffer when it has grown large.
  void compact();
  // After a refused header, moves the start to the next well-formed header and returns
  // nullopt, or gives a run of header lines that holds none as refused; nullopt with
  // `lost_` still set while more bytes are needed.
  [[nodiscard]] std::optional<Frame> resynchronise();

  std::string buffer_;
  std::size_t start_ = 0;  // the first byte not yet taken
  std::size_t skip_ = 0;   // body bytes of a refused message still to pass over
  bool lost_ = false;      // a header was refused: where the next message starts is unknown
};

// Returns `body` framed with its Content-Length header.
[[nodiscard]] std::string frame(std::string_view body);

}  // namespace corvane::lsp
