// How paths are spelt on the host system: the separator that joins a directory and a name,
// and the bytes that end a path's directory part.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// The byte put between a directory and a name that is joined to it.
extern const char kPathSeparator;

// True where an absolute path starts with a drive ("C:\\x"), which a file: URI writes
// after a slash ("file:///C:/x"), and '\\' separates as well as '/'.
extern const bool kDrivePaths;

// Returns true when `path` already ends in a separator, so that a name can be appended to it
// as it stands.
[[nodiscard]] bool ends_in_separator(std::string_view path);

// Returns the length of the directory part of `path`: the bytes up to and including its last
// separator, 0 when it has none.
[[nodiscard]] std::size_t directory_part_length(std::string_view path);

}  // namespace corvane
