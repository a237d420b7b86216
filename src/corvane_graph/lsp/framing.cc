#include "corvane_graph/lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvane::lsp {
namespace {

// Returns `text` without the blanks and tabs at either end.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Returns true when `a` and `b` are the same letters, in either case.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The outcome of reading one header.
struct Header {
  std::optional<std::size_t> length;
  std::string error;
};

// Reads the header `text` (its lines, without the empty line that ends it).
Header parse_header(std::string_view text) {
  Header header;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      header.error = "a header line without a colon";
      return header;
    }
    if (!same_name(trimmed(line.substr(0, colon)), "Content-Length")) continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t n = 0;
    const auto [last, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || last != value.data() + value.size() || value.empty()) {
      header.error = "a Content-Length that is no number";
      return header;
    }
    header.length = n;
  }
  if (!header.length) header.error = "a header without Content-Length";
  return header;
}

}  // namespace

void FrameReader::feed(std::string_view bytes) {
  if (skip_ > 0) {
    const std::size_t n = std::min(skip_, bytes.size());
    skip_ -= n;
    bytes.remove_prefix(n);
  }
  buffer_.append(bytes);
}

void FrameReader::compact() {
  if (start_ > 0 && (start_ >= buffer_.size() || start_ > (std::size_t{1} << 16))) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

std::optional<Frame> FrameReader::next() {
  compact();
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const std::size_t blank = rest.find("\r\n\r\n");
  if (blank == std::string_view::npos) {
    // A header that never ends would grow without bound: past any sane size it is refused.
    if (rest.size() > 65536) {
      start_ = buffer_.size();
      return Frame{{}, "a header of more than 64 KiB"};
    }
    return std::nullopt;
  }
  const Header header = parse_header(rest.substr(0, blank));
  const std::size_t body_start = start_ + blank + 4;
  if (!header.error.empty()) {
    // The broken header is dropped; whatever follows is read as the next header.
    start_ = body_start;
    return Frame{{}, header.error};
  }
  const std::size_t length = *header.length;
  if (length > kMaxBody) {
    const std::size_t here = std::min(length, buffer_.size() - body_start);
    skip_ = length - here;
    start_ = body_start + here;
    return Frame{{}, "a message longer than 256 MiB"};
  }
  if (buffer_.size() - body_start < length) return std::nullopt;
  Frame out;
  out.body.assign(buffer_, body_start, length);
  start_ = body_start + length;
  return out;
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}

}  // namespace corvane::lsp
