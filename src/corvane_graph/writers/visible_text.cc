#include "corvane_graph/writers/visible_text.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

// Returns the number of bytes at `at` in `bytes` that make one escaped control (1, or 2 for
// a C1 control in UTF-8), or 0 when the byte there is written as it is.
std::size_t control_at(std::string_view bytes, std::size_t at) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  if (b < 0x20 || b == 0x7F) return 1;
  if (b == 0xC2 && at + 1 < bytes.size() &&
      (static_cast<unsigned char>(bytes[at + 1]) & 0xE0) == 0x80) {
    return 2;
  }
  return 0;
}

// Returns true when `c` is a hexadecimal digit.
bool hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Returns true when a backslash before the byte at `at` must be doubled: before another
// backslash, before an escaped byte, or before an x and two hexadecimal digits. A backslash
// before n, t or r stands alone, so that Windows paths (C:\users\root\temp) are written as
// they are.
bool starts_escape(std::string_view bytes, std::size_t at) {
  if (at == bytes.size()) return false;
  const char c = bytes[at];
  if (c == '\\' || control_at(bytes, at) != 0) return true;
  return c == 'x' && at + 2 < bytes.size() && hex_digit(bytes[at + 1]) && hex_digit(bytes[at + 2]);
}

// Appends the escape of the control byte `b` to `out`.
void append_escape(std::string& out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += '\\';
  switch (b) {
    case '\n':
      out += 'n';
      return;
    case '\t':
      out += 't';
      return;
    case '\r':
      out += 'r';
      return;
    default:
      out += 'x';
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
  }
}

// Returns true when `bytes` holds none of the bytes that may be written otherwise, as most
// names and paths do: then it is written as it stands without a second look.
bool plain(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || b == 0xC2 || c == '\\';
  });
}

}  // namespace

std::string visible_text(std::string_view bytes) {
  if (plain(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    if (c == '\\') {
      out += starts_escape(bytes, at + 1) ? "\\\\" : "\\";
      ++at;
      continue;
    }
    const std::size_t n = control_at(bytes, at);
    if (n == 0) {
      out += c;
      ++at;
      continue;
    }
    for (std::size_t i = 0; i < n; ++i)
      append_escape(out, static_cast<unsigned char>(bytes[at + i]));
    at += n;
  }
  return out;
}

void write_visible(ByteSink& out, std::string_view bytes) {
  if (plain(bytes)) {
    out.write(bytes);
  } else {
    out.write(visible_text(bytes));
  }
}

}  // namespace corvane
