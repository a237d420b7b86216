// The name that a piece of a line of the intermediate file carries.
#pragma once

#include <string_view>

#include "corvane/table/line_format.h"
#include "platform/intermediate_file.h"

namespace corvane {

// Returns the name that a line piece carries: the bytes after its marker, up to its LF or
// the end of the piece, at most kMaxNameLength of them. A NUL byte ends the name too, as names
// are kept NUL-terminated. Never fails.
inline std::string_view piece_name(std::string_view piece) {
  std::string_view name = piece.substr(1);
  if (!name.empty() && name.back() == kLineEnd) name.remove_suffix(1);
  name = name.substr(0, name.find('\0'));
  return name.substr(0, kMaxNameLength);
}

}  // namespace corvane
