#include "corvane_graph/lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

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

// The most bytes of a header; a longer one is refused.
constexpr std::size_t kMaxHeader = 65536;

// The outcome of reading one header.
struct Header {
  std::optional<std::size_t> length;
  std::string error;
};

// Reads the header `text` (its lines, each ended by CR LF, without the empty line that ends
// them).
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
    if (header.length) {
      // Two lengths leave the body's end in doubt, even when they agree.
      header.error = "two Content-Length fields";
      return header;
    }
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

// Where the header lines at the front of a text end.
struct HeaderEnd {
  enum Kind : std::uint8_t {
    kMore,    // no empty line yet: more bytes are needed
    kBroken,  // a line ends with LF alone: `at` is past it
    kEnded,   // `at` is past the empty line; `lines` is the length of the lines before it
  };
  Kind kind = kMore;
  std::size_t at = 0;
  std::size_t lines = 0;
};

HeaderEnd find_header_end(std::string_view text) {
  std::size_t line = 0;
  for (;;) {
    const std::size_t feed = text.find('\n', line);
    if (feed == std::string_view::npos) return {};
    if (feed == line || text[feed - 1] != '\r') return {HeaderEnd::kBroken, feed + 1, 0};
    if (feed == line + 1) return {HeaderEnd::kEnded, feed + 1, line};
    line = feed + 1;
  }
}

// Returns true when `c` is `lower`, a lower-case letter or another byte, in either case.
bool same_letter(char c, char lower) {
  return std::tolower(static_cast<unsigned char>(c)) == lower;
}

// The answer to whether a header field the protocol defines starts at the front of `text`.
enum class FieldStart : std::uint8_t { kNo, kYes, kMaybe };

// Returns whether "Content-Length" or "Content-Type" (in any case), blanks and a colon
// start `text`; kMaybe when `text` ends before that is told.
FieldStart field_start(std::string_view text) {
  for (const std::string_view name :
       {std::string_view("content-length"), std::string_view("content-type")}) {
    std::size_t i = 0;
    while (i < name.size() && i < text.size() && same_letter(text[i], name[i])) ++i;
    if (i == text.size()) return FieldStart::kMaybe;
    if (i < name.size()) continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return FieldStart::kMaybe;
    if (text[i] == ':') return FieldStart::kYes;
  }
  return FieldStart::kNo;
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

// A header may start at any byte of what follows a refused one: the body before it, of
// unknown length, runs into it. Each place where a field of the protocol starts is tried in
// turn. Of the places in one run of header lines (up to its empty line) the first that
// starts a header without fault is taken: in `{"t":"Content-Length: 5"}Content-Length: 2`
// the second. A run that holds none is refused as one header, so that a header that is
// itself broken is still answered, and the search goes on after it.
std::optional<Frame> FrameReader::resynchronise() {
  const std::string_view text = std::string_view(buffer_).substr(start_);
  std::optional<std::size_t> run_end;  // the end of the run of lines of a refused place
  std::string run_error;               // why that place was refused
  for (std::size_t at = 0;; ++at) {
    FieldStart field = FieldStart::kNo;
    for (; at < text.size(); ++at) {
      if (!same_letter(text[at], 'c')) continue;
      field = field_start(text.substr(at));
      if (field != FieldStart::kNo) break;
    }
    if (run_end && at >= *run_end) {
      start_ += *run_end;
      return Frame{{}, run_error};
    }
    if (at >= text.size()) {
      start_ = buffer_.size();  // nothing here starts a header
      return std::nullopt;
    }
    if (field == FieldStart::kMaybe) {
      start_ += at;  // the rest of the name is to come
      return std::nullopt;
    }
    const HeaderEnd end = find_header_end(text.substr(at));
    if (end.kind == HeaderEnd::kBroken) continue;  // no header starts here
    if (end.kind == HeaderEnd::kMore) {
      if (text.size() - at > kMaxHeader) continue;
      start_ += at;
      return std::nullopt;
    }
    const Header header = parse_header(text.substr(at, end.lines));
    if (header.error.empty()) {
      start_ += at;
      lost_ = false;
      return std::nullopt;
    }
    if (!run_end) {
      run_end = at + end.at;
      run_error = header.error;
    }
  }
}

std::optional<Frame> FrameReader::next() {
  compact();
  if (lost_) {
    if (std::optional<Frame> refused = resynchronise()) return refused;
    if (lost_) return std::nullopt;
  }
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const HeaderEnd end = find_header_end(rest);
  if (end.kind == HeaderEnd::kMore) {
    // A header that never ends would grow without bound: past any sane size it is refused.
    if (rest.size() > kMaxHeader) {
      start_ = buffer_.size();
      lost_ = true;
      return Frame{{}, "a header of more than 64 KiB"};
    }
    return std::nullopt;
  }
  if (end.kind == HeaderEnd::kBroken) {
    start_ += end.at;
    lost_ = true;
    return Frame{{}, "a header line ended by LF alone, not CR LF"};
  }
  const Header header = parse_header(rest.substr(0, end.lines));
  const std::size_t body_start = start_ + end.at;
  if (!header.error.empty()) {
    // The length of what follows is unknown: the next header is looked for in it.
    start_ = body_start;
    lost_ = true;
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
