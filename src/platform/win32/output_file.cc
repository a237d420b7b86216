#include "platform/output_file.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <utility>

#include "platform/file_io.h"
#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

// A console's Ctrl+C or Ctrl+Break ends the program without a chance to remove the temporary
// file (the handler would run on a thread of its own while the file is open); such a file
// stays behind, beside the target, which itself is left as it was.

namespace corvane {
namespace {

using platform_detail::as_handle;
using platform_detail::errno_of;
using platform_detail::from_handle;
using platform_detail::reason_of;

// Returns true when `path` names a directory (following links).
bool is_directory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Returns the failure of the system's error `code`.
SystemError failure_of(DWORD code) {
  const int number = errno_of(code);
  return {number == 0 ? EIO : number, reason_of(code)};
}

// Returns the directory part of `path` with its final separator, or "" for a bare name.
std::string directory_of(const std::string& path) {
  const std::size_t end = path.find_last_of("/\\:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Creates, exclusively, a new file in the directory of `target` named after it. Returns its
// handle and sets `made` to its path; fails with the system's reason.
Result<HANDLE> create_beside(const std::string& target, std::string& made) {
  const std::string dir = directory_of(target);
  const std::string base = target.substr(dir.size()).substr(0, 200);
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed() ^ ::GetCurrentProcessId());
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "." + base + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % kLetters.size()];
    name += ".tmp";
    const HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      made = std::move(name);
      return h;
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return failure_of(code);
  }
  return failure_of(ERROR_FILE_EXISTS);
}

// Writes all of `bytes` to `handle` as they stand; returns 0, or the system's error.
DWORD write_all(HANDLE handle, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data(), want, &n, nullptr)) return ::GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    bytes = bytes.subspan(n);
  }
  return 0;
}

}  // namespace

StandardOutput::StandardOutput(std::size_t capacity) : OutputSink(capacity) {}

Result<void> StandardOutput::commit() {
  flush();
  if (failure_) return *failure_;
  return {};
}

// Standard output is written in text mode: each LF as CR LF.
bool StandardOutput::drain(std::span<const char> bytes) {
  const auto os_handle = ::_get_osfhandle(1);
  if (os_handle == -1 || os_handle == -2) {
    if (!failure_) failure_ = failure_of(ERROR_INVALID_HANDLE);
    return false;
  }
  bool failed = false;
  platform_detail::write_text(as_handle(os_handle), bytes, failed);
  if (failed && !failure_) failure_ = failure_of(::GetLastError());
  return !failed;
}

Result<std::unique_ptr<OutputFile>> OutputFile::create_in_place(std::string path) {
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure_of(::GetLastError());
  if (::GetFileType(h) == FILE_TYPE_DISK && !::SetEndOfFile(h)) {
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    return failure_of(code);
  }
  return std::unique_ptr<OutputFile>(new OutputFile(from_handle(h), std::move(path), {}));
}

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path) {
  // The target itself is opened first: a file that may not be written is not replaced, and
  // a device (NUL, CON) is written in place.
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A directory refuses to be opened for writing as any file the user may not write.
    if (code == ERROR_ACCESS_DENIED && is_directory(path)) return system_error(EISDIR);
    if (code != ERROR_FILE_NOT_FOUND) return failure_of(code);
  } else {
    const bool disk = ::GetFileType(h) == FILE_TYPE_DISK;
    ::CloseHandle(h);
    if (!disk) return create_in_place(path);
  }
  std::string temporary;
  Result<HANDLE> made = create_beside(path, temporary);
  if (!made) return made.error();
  return std::unique_ptr<OutputFile>(new OutputFile(from_handle(*made), path, temporary));
}

OutputFile::OutputFile(NativeHandle handle, std::string target, std::string temporary)
    : OutputSink(std::size_t{1} << 16),
      handle_(handle),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::discard() {
  if (handle_ != kNoHandle) ::CloseHandle(as_handle(handle_));
  handle_ = kNoHandle;
  if (!temporary_.empty()) {
    ::DeleteFileA(temporary_.c_str());
    temporary_.clear();
  }
}

Result<void> OutputFile::commit() {
  flush();
  if (handle_ == kNoHandle) return failure_ ? *failure_ : system_error(EBADF);
  const HANDLE h = as_handle(handle_);
  if (!failure_ && !temporary_.empty() && !::FlushFileBuffers(h)) {
    failure_ = failure_of(::GetLastError());
  }
  handle_ = kNoHandle;
  if (!::CloseHandle(h) && !failure_) failure_ = failure_of(::GetLastError());
  if (!failure_ && !temporary_.empty()) {
    if (::MoveFileExA(temporary_.c_str(), target_.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      temporary_.clear();
    } else {
      failure_ = failure_of(::GetLastError());
    }
  }
  discard();
  if (failure_) return *failure_;
  return {};
}

bool OutputFile::drain(std::span<const char> bytes) {
  if (failure_) return false;
  if (const DWORD code = write_all(as_handle(handle_), bytes); code != 0) {
    failure_ = failure_of(code);
    return false;
  }
  return true;
}

Result<FileIdentity> identity_of_path(const std::string& path) {
  const HANDLE h =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure_of(::GetLastError());
  const std::optional<FileIdentity> identity = platform_detail::identity_of(h);
  const DWORD code = ::GetLastError();
  ::CloseHandle(h);
  if (!identity) return failure_of(code);
  return *identity;
}

}  // namespace corvane
