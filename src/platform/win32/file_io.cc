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
#include "platform/win32/system_reason.h"

namespace corvane {

using platform_detail::as_handle;
using platform_detail::errno_of;
using platform_detail::from_handle;
using platform_detail::reason_of;

namespace {

// Returns true when `path` names a directory (following links).
bool is_directory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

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
std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A directory refuses to be opened for writing as any file the user may not write.
    error =
        code == ERROR_ACCESS_DENIED && is_directory(path) ? error_text(EISDIR) : reason_of(code);
    return nullptr;
  }
  if (::GetFileType(h) == FILE_TYPE_DISK && !::SetEndOfFile(h)) {
    error = reason_of(::GetLastError());
    ::CloseHandle(h);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(from_handle(h)));
}

OutputFile::OutputFile(NativeHandle handle) : ByteSink(1 << 16), handle_(handle) {}

OutputFile::~OutputFile() {
  if (handle_ != kNoHandle) ::CloseHandle(as_handle(handle_));
}

std::string OutputFile::close() {
  flush();
  if (handle_ != kNoHandle && !::CloseHandle(as_handle(handle_)) && first_errno_ == 0) {
    first_errno_ = errno_of(::GetLastError());
    if (first_errno_ == 0) first_errno_ = EIO;
  }
  handle_ = kNoHandle;
  return first_errno_ == 0 ? std::string() : error_text(first_errno_);
}

bool OutputFile::drain(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!::WriteFile(as_handle(handle_), bytes.data(), want, &n, nullptr) || n == 0) {
      if (first_errno_ == 0) {
        first_errno_ = errno_of(::GetLastError());
        if (first_errno_ == 0) first_errno_ = EIO;
      }
      return false;
    }
    bytes = bytes.subspan(n);
  }
  return true;
}

}  // namespace corvane
