// The line format of corvane's intermediate file, written by name_lines and read back by
// the table readers.
#pragma once

#include <cstddef>

namespace corvane {

// The line format of the intermediate file: a definition line is the marker '*' and a
// name, a call line a blank and a name; each ends with a line feed, which the system's text
// mode may store as CR LF and hands back as one line feed. Lines are read back through a
// buffer of kLineBufferSize bytes, and a name is kept to its first kMaxNameLength.
inline constexpr char kDefinitionMarker = '*';
inline constexpr char kCallMarker = ' ';
inline constexpr char kLineEnd = '\n';
inline constexpr std::size_t kMaxNameLength = 77;
inline constexpr std::size_t kLineBufferSize = 80;

}  // namespace corvane
