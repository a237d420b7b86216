// The names a compiler defines before it reads a file: GCC's and Clang's on 64-bit Linux
// in C17, with those of the C library's headers (glibc's version, the byte order, the
// limits). The reader's
// configuration takes them as defined where no input and no -D or -U says otherwise.
#pragma once

#include <optional>
#include <string_view>

namespace corvane::reader {

// Returns the value `name` has there, as a C number's spelling; nullopt for a name not
// predefined.
[[nodiscard]] std::optional<std::string_view> predefined_value(std::string_view name);

}  // namespace corvane::reader
