// The one test for a Shift_JIS lead byte, shared by the scanner and the wildcard matcher.
#pragma once

namespace corvane {

// Returns true when `b` is a Shift_JIS lead byte, the first byte of a double-byte
// character (0x81-0x9F or 0xE0-0xFC).
constexpr bool is_shift_jis_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Returns true when the byte `c` is a Shift_JIS lead byte.
constexpr bool is_shift_jis_lead(char c) {
  return is_shift_jis_lead(static_cast<unsigned char>(c));
}

}  // namespace corvane
