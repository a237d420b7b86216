#include "platform/file_io.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/path_rules.h"
#include "platform/win32/handles.h"

namespace corvane {
namespace platform_detail {

// The error number of the C runtime that stands for the system's error `code`, so that a
// reason reads as it does on other systems; 0 for a code without one (among them a link
// that can't be resolved: the C runtime has no text for ELOOP).
int errno_of(DWORD code) {
  struct Mapping {
    DWORD code;
    int number;
  };
  static constexpr std::array kMappings{
      Mapping{ERROR_FILE_NOT_FOUND, ENOENT},    Mapping{ERROR_PATH_NOT_FOUND, ENOENT},
      Mapping{ERROR_INVALID_NAME, ENOENT},      Mapping{ERROR_BAD_PATHNAME, ENOENT},
      Mapping{ERROR_INVALID_DRIVE, ENOENT},     Mapping{ERROR_BAD_NETPATH, ENOENT},
      Mapping{ERROR_ACCESS_DENIED, EACCES},     Mapping{ERROR_SHARING_VIOLATION, EACCES},
      Mapping{ERROR_LOCK_VIOLATION, EACCES},    Mapping{ERROR_WRITE_PROTECT, EACCES},
      Mapping{ERROR_DISK_FULL, ENOSPC},         Mapping{ERROR_HANDLE_DISK_FULL, ENOSPC},
      Mapping{ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, Mapping{ERROR_OUTOFMEMORY, ENOMEM},
      Mapping{ERROR_DIRECTORY, ENOTDIR},        Mapping{ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      Mapping{ERROR_BROKEN_PIPE, EPIPE},        Mapping{ERROR_NO_DATA, EPIPE}};
  for (const Mapping& m : kMappings) {
    if (m.code == code) return m.number;
  }
  return 0;
}

// Returns the reason for the system's error `code`: the C runtime's text of its error
// number where it has one, else the system's own message without its final full stop.
std::string reason_of(DWORD code) {
  if (const int number = errno_of(code); number != 0) return error_text(number);
  std::array<char, 512> buffer{};
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  std::string text(buffer.data(), n);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace platform_detail

namespace {

using platform_detail::as_handle;
using platform_detail::errno_of;
using platform_detail::from_handle;
using platform_detail::reason_of;

// Reads `handle` to its end into `contents`, starting with room for `expected` bytes. The
// end of a pipe whose writer has gone is its end of file. Returns 0, or the system's error.
DWORD read_all(HANDLE handle, std::size_t expected, FileContents& contents) {
  std::size_t capacity = contents.start(expected);
  for (;;) {
    contents.grow_if_full(capacity);
    const DWORD want = static_cast<DWORD>(
        std::min<std::size_t>(capacity - contents.size, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!::ReadFile(handle, contents.data.get() + contents.size, want, &got, nullptr)) {
      const DWORD code = ::GetLastError();
      return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : code;
    }
    if (got == 0) break;
    contents.size += got;
  }
  return 0;
}

// Turns each CR LF of `contents` into LF, as the C runtime's text mode reads a file.
void as_text(FileContents& contents) {
  char* const begin = contents.data.get();
  char* out = begin;
  for (std::size_t i = 0; i < contents.size; ++i) {
    if (begin[i] == '\r' && i + 1 < contents.size && begin[i + 1] == '\n') continue;
    *out++ = begin[i];
  }
  contents.size = static_cast<std::size_t>(out - begin);
}

// Returns true when `name` ends in ".c" or ".h", in either case, after at least one byte.
bool has_source_suffix(std::string_view name) {
  const std::size_t n = name.size();
  if (n <= 2 || name[n - 2] != '.') return false;
  const char last = name[n - 1];
  return last == 'c' || last == 'h' || last == 'C' || last == 'H';
}

// Returns `dir` and `name` joined with '/', or with nothing when `dir` already ends in a
// separator or a drive's colon.
std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (directory_part_length(dir) != dir.size()) path += '/';
  path += name;
  return path;
}

class SearchCloser {
 public:
  explicit SearchCloser(HANDLE search) : search_(search) {}
  ~SearchCloser() { ::FindClose(search_); }
  SearchCloser(const SearchCloser&) = delete;
  SearchCloser& operator=(const SearchCloser&) = delete;

 private:
  HANDLE search_;
};

// Adds the source files of `dir` to `listing` and its subdirectories to `pending`.
void list_one(const std::string& dir, DirectoryListing& listing,
              std::vector<std::string>& pending) {
  WIN32_FIND_DATAA entry{};
  const HANDLE search = ::FindFirstFileA(joined(dir, "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive lists not even "." and "..".
    if (const DWORD code = ::GetLastError(); code != ERROR_FILE_NOT_FOUND) {
      listing.errors.push_back(dir + ": " + reason_of(code));
    }
    return;
  }
  const SearchCloser closer(search);
  do {
    const std::string_view name = entry.cFileName;
    if (name == "." || name == "..") continue;
    const DWORD attributes = entry.dwFileAttributes;
    if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A junction or a directory link is not walked into, as a symbolic link is not.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) pending.push_back(joined(dir, name));
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0 && has_source_suffix(name)) {
      listing.files.push_back(joined(dir, name));
    }
  } while (::FindNextFileA(search, &entry));
  if (const DWORD code = ::GetLastError(); code != ERROR_NO_MORE_FILES) {
    listing.errors.push_back(dir + ": " + reason_of(code));
  }
}

}  // namespace

// A directory is opened too (it needs FILE_FLAG_BACKUP_SEMANTICS), so that it is told apart
// from a file that can't be read.
FileContents read_whole_file(const std::string& path, ReadAs as) {
  FileContents result;
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    result.error = reason_of(::GetLastError());
    return result;
  }
  std::size_t expected = 0;
  DWORD failure = 0;
  bool directory = false;
  if (::GetFileType(h) == FILE_TYPE_DISK) {
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
      failure = ::GetLastError();
    } else if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      directory = true;
    } else if (::GetFileSizeEx(h, &size)) {
      expected = static_cast<std::size_t>(size.QuadPart);
    }
  }
  if (failure == 0 && !directory) failure = read_all(h, expected, result);
  ::CloseHandle(h);
  if (failure != 0 || directory) {
    result.data.reset();
    result.size = 0;
    result.error = directory ? error_text(EISDIR) : reason_of(failure);
  } else if (as == ReadAs::kText) {
    as_text(result);
  }
  return result;
}

FileContents read_standard_input(ReadAs as) {
  FileContents result;
  const auto os_handle = ::_get_osfhandle(0);
  if (os_handle == -1 || os_handle == -2) return result;  // no standard input: nothing in it
  const DWORD failure = read_all(as_handle(os_handle), 0, result);
  if (failure != 0) {
    result.error = reason_of(failure);
  } else if (as == ReadAs::kText) {
    as_text(result);
  }
  return result;
}

bool is_directory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DirectoryListing list_sources(const std::string& dir) {
  DirectoryListing listing;
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    list_one(current, listing, pending);
  }
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.errors.begin(), listing.errors.end());
  return listing;
}

// A console takes the escape sequences of a terminal once asked to; one that can't (before
// Windows 10) is no terminal for the program's purposes. The NUL device, which the C
// runtime's isatty() takes for one, is none either.
bool is_terminal(int fd) {
  const auto os_handle = ::_get_osfhandle(fd);
  if (os_handle == -1 || os_handle == -2) return false;
  const HANDLE h = as_handle(os_handle);
  DWORD mode = 0;
  if (!::GetConsoleMode(h, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string error_text(int number) {
  std::array<char, 256> buffer{};
  if (::strerror_s(buffer.data(), buffer.size(), number) != 0)
    return "error " + std::to_string(number);
  return buffer.data();
}

SystemError system_error(int number) {
  return {number, error_text(number)};
}

// The file is written in binary: JSON, Graphviz and the page are data with LF line ends, and
// a tree written to a file holds the same bytes as on other systems. An existing file is
// opened and cut, not replaced, so that it keeps its attributes, as O_TRUNC does.
}  // namespace corvane
