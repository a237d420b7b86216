// Names and paths are bytes; these helpers tell whether they are UTF-8 and give a form
// that is, for the writers of text formats.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Returns true when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view bytes);

// Returns `bytes` with each byte of an ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

// Returns `bytes` as lower-case hexadecimal, two digits a byte.
[[nodiscard]] std::string to_hex(std::string_view bytes);

}  // namespace corvane
