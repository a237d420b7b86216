#include "platform/input_files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/file_io.h"
#include "platform/path_rules.h"
#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

// Returns a file time as one number, in units of 100 ns.
std::uint64_t modified_of(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

using platform_detail::as_handle;
using platform_detail::identity_of;
using platform_detail::reason_of;
using platform_detail::SearchCloser;

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  [[nodiscard]] HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Reads up to `limit` bytes of `handle` into `contents`, starting with room for `expected`;
// the end of a pipe whose writer has gone is its end of file. Returns 0, or the system's
// error.
DWORD read_up_to(HANDLE handle, std::size_t expected, std::size_t limit, FileContents& contents) {
  std::size_t capacity = contents.start(std::min(expected, limit));
  while (const std::size_t room = contents.grow_if_full(capacity, limit)) {
    const auto want =
        static_cast<DWORD>(std::min<std::size_t>(room, std::numeric_limits<DWORD>::max()));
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

// Reads the open `handle` under `rules`: a disk file up to its size, anything else (a
// pipe, a device) up to the limit.
Result<FileContents> read_open(HANDLE handle, const ReadRules& rules) {
  FileContents contents;
  DWORD failure = 0;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileSizeEx(handle, &size)) {
      return SystemError{0, reason_of(::GetLastError())};
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return system_error(EISDIR);
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    if (bytes > rules.max_regular || bytes > SIZE_MAX - 1) return system_error(EFBIG);
    const auto n = static_cast<std::size_t>(bytes);
    failure = read_up_to(handle, n, n, contents);
  } else {
    // One byte past the limit tells a source that gives more.
    failure = read_up_to(handle, 0, rules.max_unsized + 1, contents);
    if (failure == 0 && contents.size > rules.max_unsized)
      return SystemError{EFBIG, unsized_too_large_text()};
  }
  if (failure != 0) return SystemError{0, reason_of(failure)};
  if (rules.as == ReadAs::kText) as_text(contents);
  return contents;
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

// Opens the directory at `path` and holds it: without the right to delete, nobody can
// rename or remove it, nor put a link in its place, while the walk is below it. With
// `follow` false a reparse point (a junction, a directory link) is refused, as a directory
// link is by the walk's rules: returns INVALID_HANDLE_VALUE and sets `code` to 0 then, or
// to the system's error when it can't be opened.
HANDLE hold_directory(const std::string& path, bool follow, DWORD& code) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE h =
      ::CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    code = ::GetLastError();
    return h;
  }
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (!follow && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    ::CloseHandle(h);
    code = 0;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Adds the source files below the directory at `dir`, held, to `listing`; the directories
// below are held in turn while they are walked.
void walk(const std::string& dir, DirectoryListing& listing, const WalkRules& rules,
          std::uint64_t& bytes) {
  WIN32_FIND_DATAA entry{};
  std::vector<std::string> below;
  {
    const HANDLE search = ::FindFirstFileA(joined(dir, "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // The root of an empty drive lists not even "." and "..".
      if (const DWORD code = ::GetLastError(); code != ERROR_FILE_NOT_FOUND)
        listing.unreadable.push_back({dir, SystemError{0, reason_of(code)}});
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
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) below.emplace_back(name);
      } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0 && has_source_suffix(name)) {
        // Which file it is would cost opening it; the read tells.
        const std::uint64_t size = (std::uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
        if (listing.files.size() >= rules.max_files || size > rules.max_bytes - bytes) {
          listing.cut = true;
          return;
        }
        bytes += size;
        listing.files.push_back(
            {joined(dir, name), std::nullopt, size, modified_of(entry.ftLastWriteTime)});
      }
    } while (::FindNextFileA(search, &entry));
    if (const DWORD code = ::GetLastError(); code != ERROR_NO_MORE_FILES)
      listing.unreadable.push_back({dir, SystemError{0, reason_of(code)}});
  }
  for (const std::string& name : below) {
    const std::string path = joined(dir, name);
    DWORD code = 0;
    const Handle held(hold_directory(path, false, code));
    if (held.get() == INVALID_HANDLE_VALUE) {
      // What is no plain directory by now (a link put in its place) is left out.
      if (code != 0 && code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
        listing.unreadable.push_back({path, SystemError{0, reason_of(code)}});
      continue;
    }
    walk(path, listing, rules, bytes);
    if (listing.cut) return;
  }
}

}  // namespace

std::string unsized_too_large_text() {
  return error_text(EFBIG) + " (more than " + std::to_string(kMaxUnsizedBytes >> 20) +
         " MiB from a file that is not a regular one)";
}

Result<PathFacts> examine_path(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return SystemError{0, reason_of(::GetLastError())};
  PathFacts facts;
  facts.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = !facts.directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  if (facts.regular) facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  facts.modified = modified_of(data.ftLastWriteTime);
  // Opened for no access, only to ask which file it is.
  const Handle h(::CreateFileA(path.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() != INVALID_HANDLE_VALUE) facts.identity = identity_of(h.get());
  return facts;
}

// A directory is opened too (it needs FILE_FLAG_BACKUP_SEMANTICS), so that it is told apart
// from a file that can't be read.
Result<WholeFile> read_whole_file(const std::string& path, const ReadRules& rules) {
  const Handle h(::CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return SystemError{0, reason_of(::GetLastError())};
  const std::optional<FileIdentity> identity = identity_of(h.get());
  if (rules.expected && identity && *rules.expected != *identity)
    return SystemError{0, kReplacedText};
  Result<FileContents> contents = read_open(h.get(), rules);
  if (!contents) return contents.error();
  return WholeFile{std::move(contents).value(), identity};
}

Result<FileContents> read_standard_input(const ReadRules& rules) {
  const auto os_handle = ::_get_osfhandle(0);
  if (os_handle == -1 || os_handle == -2) return FileContents{};  // no standard input
  return read_open(as_handle(os_handle), rules);
}

DirectoryListing list_sources(const std::string& dir, const WalkRules& rules) {
  DirectoryListing listing;
  // The directory named is entered even through a link: it was named.
  DWORD code = 0;
  const Handle held(hold_directory(dir, true, code));
  if (held.get() == INVALID_HANDLE_VALUE) {
    listing.unreadable.push_back(
        {dir, code == 0 ? system_error(ENOTDIR) : SystemError{0, reason_of(code)}});
    return listing;
  }
  std::uint64_t bytes = 0;
  walk(dir, listing, rules, bytes);
  const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::sort(listing.files.begin(), listing.files.end(), by_path);
  std::sort(listing.unreadable.begin(), listing.unreadable.end(), by_path);
  return listing;
}

}  // namespace corvane
