// Decoding of names from a legacy encoding into UTF-8 through the system's converter:
// iconv on POSIX systems, the code page conversions on Windows.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane {

class TextDecoder {
 public:
  // Opens a conversion from the encoding `from` (an iconv name such as "SHIFT_JIS"; on
  // Windows only SHIFT_JIS, as code page 932) to UTF-8. Fails when the system does not
  // know the encoding.
  [[nodiscard]] static Result<TextDecoder> open(const std::string& from);

  TextDecoder(TextDecoder&& other) noexcept;
  TextDecoder& operator=(TextDecoder&& other) noexcept;
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder();

  // Returns `bytes` converted to UTF-8. Fails (with EILSEQ) when they are not a complete,
  // valid text in the source encoding.
  [[nodiscard]] Result<std::string> decode(std::string_view bytes) const;

 private:
  explicit TextDecoder(void* handle) : handle_(handle) {}

  void* handle_;  // the iconv descriptor (on Windows the code page, as a number), or null
                  // after a move
};

}  // namespace corvane
