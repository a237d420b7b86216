// The input files of corvane-graph: what a path names before it is read, the source files
// below a directory, and whole files read within a limit. Failures are values (the system's
// reason), never messages: the caller decides what to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_contents.h"
#include "platform/file_identity.h"
#include "platform/result.h"

namespace corvane {

// How the bytes of a file are taken: as they stand, or as a text of the system, whose
// line ends become LF (on Windows each CR LF; elsewhere the bytes stay as they are).
enum class ReadAs { kBytes, kText };

// The most bytes taken from a file that is not a regular one (a pipe, a device): it has no
// size to tell beforehand, and a device such as /dev/zero never ends.
inline constexpr std::size_t kMaxUnsizedBytes = std::size_t{256} << 20;

// What a path names, as the system tells it before the file is read.
struct PathFacts {
  std::optional<FileIdentity> identity;  // nullopt where the system can't tell cheaply
  bool directory = false;
  bool regular = false;    // a regular file, whose size is known
  std::uint64_t size = 0;  // the length of a regular file; 0 for anything else
  // When it was last written, in the system's units (nanoseconds, or 100 ns on Windows);
  // 0 where unknown. Only compared with another time of the same system.
  std::uint64_t modified = 0;
};

// Returns what `path` names, following symbolic links. Fails with the system's reason when
// it can't be examined (it is missing, or a link that leads nowhere).
[[nodiscard]] Result<PathFacts> examine_path(const std::string& path);

// How much a whole-file read may take, and which file it must find.
struct ReadRules {
  ReadAs as = ReadAs::kBytes;
  std::uint64_t max_regular = UINT64_MAX;      // a larger regular file is refused
  std::size_t max_unsized = kMaxUnsizedBytes;  // the most taken from anything else
  std::optional<FileIdentity> expected;        // the file the path named when it was listed
};

// A file's bytes and which file they came from.
struct WholeFile {
  FileContents contents;
  std::optional<FileIdentity> identity;  // nullopt where the system can't tell
};

// Reads the whole of `path`: a regular file up to the size it has when opened (bytes it
// gains meanwhile are left), anything else up to `rules.max_unsized` bytes. Never follows
// a path to another file than `rules.expected`. Fails with the system's reason when the
// file can't be opened or read or is a directory; with the text of EFBIG when a regular
// file is larger than `rules.max_regular` (told from its size, before a byte is read) or
// anything else gives more than `rules.max_unsized`; with a text of its own when it is
// not the expected file. Throws std::bad_alloc when the bytes can't be held.
[[nodiscard]] Result<WholeFile> read_whole_file(const std::string& path,
                                                const ReadRules& rules = {});

// Reads all of standard input under the same rules (a regular file redirected there is
// read up to its size). Fails with the system's reason on a read error, or as above.
[[nodiscard]] Result<FileContents> read_standard_input(const ReadRules& rules = {});

// The text given when `rules.max_unsized` is passed: EFBIG's own, with why.
[[nodiscard]] std::string unsized_too_large_text();

// The text given when a path no longer names the file it named when it was listed.
inline constexpr const char* kReplacedText = "Replaced while the inputs were read";

// A source file found below a directory.
struct ListedFile {
  std::string path;
  std::optional<FileIdentity> identity;  // which file it was when listed, where that is cheap
  std::uint64_t size = 0;                // its length then, where known; else 0
  std::uint64_t modified = 0;            // when it was last written then, as PathFacts says
};

// A directory below (or at) the walked one that could not be read.
struct UnreadableDirectory {
  std::string path;
  SystemError reason;
};

// The *.c and *.h files below a directory, and the directories that could not be read.
struct DirectoryListing {
  std::vector<ListedFile> files;                // sorted by the bytes of their paths
  std::vector<UnreadableDirectory> unreadable;  // sorted by the bytes of their paths
  bool cut = false;                             // the walk stopped at a bound of its rules
  std::size_t other_mounts = 0;                 // directories on another file system, left out
};

// What a walk takes: all of the tree by default; a server that must not read a whole
// machine by accident stays on one file system and stops at a number of files or bytes.
struct WalkRules {
  bool one_file_system = false;  // leave out directories mounted from another one (/proc)
  std::size_t max_files = SIZE_MAX;
  std::uint64_t max_bytes = UINT64_MAX;  // of the files' sizes, added up
};

// Walks `dir` and every directory below it for regular files, or links to them, whose
// names end in ".c" or ".h". A directory is entered only through the one that holds it,
// never by a symbolic link (or, on Windows, any reparse point), even one put in its place
// during the walk, so that nothing outside the tree is walked. Paths are `dir`, '/' unless
// it ends in a separator, and the names below. On Windows the suffix is matched in either
// case (".C" too), as the file system compares names, and hidden and system entries are
// left out, as the wildcard expansion leaves them. Never fails: what can't be read is in
// `unreadable`. `rules` may keep the walk to the directory's own file system (on Windows,
// where mounts in a folder are reparse points, it always is) and stop it, with `cut` set,
// before the files found pass a number or a sum of sizes.
[[nodiscard]] DirectoryListing list_sources(const std::string& dir, const WalkRules& rules = {});

}  // namespace corvane
