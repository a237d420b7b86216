#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "corvane_graph/writers/gzip.h"

namespace corvane {
namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

}  // namespace

std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char ch : bytes) {
    c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFU] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFU;
}

std::string gzip_stored(std::string_view bytes) {
  constexpr std::size_t kBlock = 65535;                             // the most a stored block holds
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);  // no name, no time, OS unknown
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kBlock, bytes.size() - at);
    const bool last = at + n == bytes.size();
    out.push_back(last ? '\x01' : '\x00');  // BFINAL, BTYPE 00, the rest of the byte padding
    const auto len = static_cast<std::uint16_t>(n);
    const auto nlen = static_cast<std::uint16_t>(~len);
    out.push_back(static_cast<char>(len & 0xFFU));
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(nlen & 0xFFU));
    out.push_back(static_cast<char>(nlen >> 8));
    out.append(bytes.substr(at, n));
    at += n;
  } while (at < bytes.size());
  put_le32(out, crc32_of(bytes));
  put_le32(out, static_cast<std::uint32_t>(bytes.size() & 0xFFFFFFFFU));
  return out;
}

}  // namespace corvane
