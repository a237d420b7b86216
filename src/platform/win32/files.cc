#include "platform/files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

using platform_detail::as_handle;
using platform_detail::from_handle;
using platform_detail::reason_of;

constexpr std::size_t kTextChunk = std::size_t{8} * 1024;

}  // namespace

namespace platform_detail {

std::size_t write_text(HANDLE handle, std::span<const char> bytes, bool& failed) {
  failed = false;
  std::size_t written = 0;
  std::string chunk;
  chunk.reserve(2 * kTextChunk);
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kTextChunk);
    chunk.clear();
    for (const char c : bytes.first(take)) {
      if (c == '\n') chunk.push_back('\r');
      chunk.push_back(c);
    }
    bytes = bytes.subspan(take);
    std::string_view left = chunk;
    while (!left.empty()) {
      DWORD n = 0;
      if (!::WriteFile(handle, left.data(), static_cast<DWORD>(left.size()), &n, nullptr) ||
          n == 0) {
        failed = true;
        return written;
      }
      written += n;
      left.remove_prefix(n);
    }
  }
  return written;
}

}  // namespace platform_detail

// A directory can't be opened without FILE_FLAG_BACKUP_SEMANTICS, so it is a file that
// can't be opened, as on DOS. Others may read and write the file meanwhile, not delete it.
// Its size and attributes are asked for alone: the whole BY_HANDLE_FILE_INFORMATION costs a
// query of the volume, many times the rest of the work on a small source under Wine.
Result<std::unique_ptr<FileReader>> FileReader::open(const std::string& path, FollowLinks follow) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (follow == FollowLinks::kNo) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemError{0, reason_of(::GetLastError())};
  const bool disk = ::GetFileType(h) == FILE_TYPE_DISK;
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  if (disk &&
      (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
       (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
       (follow == FollowLinks::kNo && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
       !::GetFileSizeEx(h, &size))) {
    const bool directory = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    if (directory) return system_error(EISDIR);
    if (follow == FollowLinks::kNo && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return system_error(ELOOP);
    return SystemError{0, reason_of(code)};
  }
  return std::unique_ptr<FileReader>(
      new FileReader(from_handle(h), disk, disk ? static_cast<std::uint64_t>(size.QuadPart) : 0));
}

FileReader::~FileReader() {
  ::CloseHandle(as_handle(handle_));
}

// A disk file has the size it had when it was opened, and a character device other than
// the console (NUL) has nothing to give; a pipe or the console has no size that could be
// measured.
Result<std::uint64_t> FileReader::measured_size() const {
  if (regular_) return size_;
  const HANDLE h = as_handle(handle_);
  DWORD console_mode = 0;
  if (::GetFileType(h) == FILE_TYPE_CHAR && !::GetConsoleMode(h, &console_mode))
    return std::uint64_t{0};
  return system_error(ESPIPE);
}

// Asked for only when wanted: it costs a query of the volume.
Result<FileIdentity> FileReader::identity() const {
  if (const std::optional<FileIdentity> id = platform_detail::identity_of(as_handle(handle_)))
    return *id;
  return SystemError{0, reason_of(::GetLastError())};
}

std::size_t FileReader::read_raw(char* dest, std::size_t n) {
  n = std::min<std::size_t>(n, std::numeric_limits<DWORD>::max());
  DWORD got = 0;
  if (!::ReadFile(as_handle(handle_), dest, static_cast<DWORD>(n), &got, nullptr)) return 0;
  return got;  // 0 at the end of the file; a read error taken as the end
}

// The standard streams are written in text mode: each LF as CR LF.
bool FdSink::drain(std::span<const char> bytes) {
  const auto os_handle = ::_get_osfhandle(fd_);
  if (os_handle == -1 || os_handle == -2) return false;
  bool failed = false;
  platform_detail::write_text(as_handle(os_handle), bytes, failed);
  return !failed;
}

}  // namespace corvane
