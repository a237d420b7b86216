// Host-system input and output of corvane-graph: whole files read with the system's reason
// for a failure, directory walks and terminal tests (output files: platform/output_file.h).
// Failures are values (the strerror text), never messages: the caller decides what to say.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "platform/file_contents.h"
#include "platform/native_handle.h"
#include "platform/result.h"

namespace corvane {

// How the bytes of a file are taken: as they stand, or as a text of the system, whose
// line ends become LF (on Windows each CR LF; elsewhere the bytes stay as they are).
enum class ReadAs { kBytes, kText };

// Reads the whole of `path`, of any size. Fails with the system's reason when it can't be
// opened or read, or is a directory.
[[nodiscard]] FileContents read_whole_file(const std::string& path, ReadAs as = ReadAs::kBytes);

// Reads all of standard input. Fails with the system's reason on a read error.
[[nodiscard]] FileContents read_standard_input(ReadAs as = ReadAs::kBytes);

// Returns true when `path` names a directory (following symbolic links).
[[nodiscard]] bool is_directory(const std::string& path);

// The *.c and *.h files below a directory, and the reasons for the parts that could not
// be read.
struct DirectoryListing {
  std::vector<std::string> files;   // sorted by the bytes of their paths
  std::vector<std::string> errors;  // "PATH: reason" for each directory that can't be read
};

// Walks `dir` and every directory below it (symbolic links to directories are not
// followed) for regular files, or links to them, whose names end in ".c" or ".h". Paths are
// `dir`, '/' unless it ends in a separator, and the names below. On Windows the suffix is
// matched in either case (".C" too), as the file system compares names, and hidden and
// system entries are left out, as the wildcard expansion leaves them.
[[nodiscard]] DirectoryListing list_sources(const std::string& dir);

// Returns true when the descriptor `fd` is a terminal (on Windows, a console that takes the
// terminal's escape sequences).
[[nodiscard]] bool is_terminal(int fd);

// Returns the strerror text of the error number `number`.
[[nodiscard]] std::string error_text(int number);

}  // namespace corvane
