#include "platform/intermediate_file.h"

#include <windows.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "bytes/dos_text.h"
#include "platform/intermediate_appender.h"
#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

using platform_detail::as_handle;
using platform_detail::from_handle;
using platform_detail::reason_of;

constexpr std::size_t kReadBuffer = std::size_t{64} * 1024;

// Returns true when the full form of `path` names a device (NUL, CON, COM1 and the like,
// with any extension or directory before them), which the system opens instead of a file.
bool names_a_device(const std::string& path) {
  char full[MAX_PATH * 2];
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  return std::string_view(full, n).starts_with(R"(\\.\)");
}

// Returns true when what stands at `path` may be opened as the intermediate file: nothing
// yet, or a file that is neither a directory nor a reparse point (a symbolic link or a
// junction). A device name is refused before it is ever opened.
bool may_open(const std::string& path) {
  if (names_a_device(path)) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Returns true when `path` still names the file open on `handle`, without following a
// reparse point, and the file is not about to be deleted.
bool path_names(const std::string& path, HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      standard.DeletePending)
    return false;
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(handle, &opened)) return false;
  const HANDLE other =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION at_path{};
  const bool same = ::GetFileInformationByHandle(other, &at_path) && same_file(opened, at_path);
  ::CloseHandle(other);
  return same;
}

bool move_to(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

// Reads the file's raw bytes from the position of a handle that it does not own.
class HandleReader final : public ByteReader {
 public:
  explicit HandleReader(HANDLE handle)
      : handle_(handle), buffer_(std::make_unique_for_overwrite<char[]>(kReadBuffer)) {}

 protected:
  bool refill() override {
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer_.get(), kReadBuffer, &got, nullptr) || got == 0)
      return false;  // the end of the file, or a read error taken as the end
    pos_ = buffer_.get();
    end_ = buffer_.get() + got;
    return true;
  }

 private:
  HANDLE handle_;
  std::unique_ptr<char[]> buffer_;
};

// Reads the file back in text mode: CR LF arrives as one LF, and 0x1A ends it.
class TextModeReader final : public ByteReader {
 public:
  explicit TextModeReader(HANDLE handle)
      : raw_(handle), text_(raw_), buffer_(std::make_unique_for_overwrite<char[]>(kReadBuffer)) {}

 protected:
  bool refill() override {
    std::size_t n = 0;
    while (n < kReadBuffer) {
      const std::span<const char> run = text_.plain_run();
      if (!run.empty()) {
        const std::size_t take = std::min(run.size(), kReadBuffer - n);
        std::memcpy(buffer_.get() + n, run.data(), take);
        text_.skip(take);
        n += take;
        continue;
      }
      const int c = text_.get();
      if (c == DosTextReader::kEnd) break;
      buffer_[n++] = static_cast<char>(c);
    }
    if (n == 0) return false;
    pos_ = buffer_.get();
    end_ = buffer_.get() + n;
    return true;
  }

 private:
  HandleReader raw_;
  DosTextReader text_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

// The file is written in text mode: each LF as CR LF.
bool IntermediateFile::Appender::drain(std::span<const char> bytes) {
  const HANDLE h = as_handle(handle_);
  LARGE_INTEGER none{};
  if (!::SetFilePointerEx(h, none, nullptr, FILE_END)) return false;
  bool failed = false;
  delivered_ += platform_detail::write_text(h, bytes, failed);
  return !failed;
}

Result<IntermediateFile> IntermediateFile::create(const std::string& path) {
  // Another run may delete or replace the file while this one waits for the lock; the lock
  // then belongs to a file that is no longer at the path, so open the path again. A file
  // that another run has deleted keeps its name until the last handle on it is closed, so
  // a few attempts to open the path may fail before the name is free.
  constexpr int kAttemptsWhileNameIsBusy = 200;
  int busy = 0;
  for (;;) {
    if (!may_open(path)) return system_error(EEXIST);
    const HANDLE h =
        ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_ACCESS_DENIED && busy > 0 && busy < kAttemptsWhileNameIsBusy) {
        ++busy;
        ::Sleep(10);
        continue;
      }
      return SystemError{0, reason_of(::GetLastError())};
    }
    IntermediateFile file(path, from_handle(h));

    BY_HANDLE_FILE_INFORMATION opened{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &opened) ||
        (opened.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      return system_error(EEXIST);
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
      return SystemError{0, reason_of(::GetLastError())};

    if (!path_names(path, h)) {
      busy = 1;
      continue;
    }
    // A file that has another name too (a hard link) holds someone else's data as well;
    // emptying it would destroy them.
    BY_HANDLE_FILE_INFORMATION locked{};
    if (!::GetFileInformationByHandle(h, &locked))
      return SystemError{0, reason_of(::GetLastError())};
    if (locked.nNumberOfLinks != 1) return system_error(EMLINK);

    if (!move_to(h, 0) || !::SetEndOfFile(h)) return SystemError{0, reason_of(::GetLastError())};
    return file;
  }
}

void IntermediateFile::release() {
  writer_.reset();
  if (handle_ != kNoHandle) ::CloseHandle(as_handle(handle_));  // closing it drops the lock
  handle_ = kNoHandle;
}

AppendResult IntermediateFile::cut_back(std::uint64_t size_before) {
  const HANDLE h = as_handle(handle_);
  if (!move_to(h, size_before) || !::SetEndOfFile(h)) {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(h, &size)) size_ = static_cast<std::uint64_t>(size.QuadPart);
    return AppendResult::kLost;
  }
  size_ = size_before;
  return AppendResult::kCutBack;
}

// Each source goes through append(), which writes the system's text line ends.
AppendRun IntermediateFile::append_each(std::span<const std::string_view> sources) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const AppendResult result = append([&](ByteSink& lines) { lines.write(sources[i]); });
    if (result != AppendResult::kWritten) return {i, result};
  }
  return {sources.size(), AppendResult::kWritten};
}

Result<FileIdentity> IntermediateFile::identity() const {
  assert(handle_ != kNoHandle && "the file is held");
  if (const std::optional<FileIdentity> id = platform_detail::identity_of(as_handle(handle_)))
    return *id;
  return SystemError{0, reason_of(::GetLastError())};
}

// The file is read back in text mode, each CR LF as one LF, which only a reader from the
// first byte can do.
Result<std::size_t> IntermediateFile::read_at(std::uint64_t /*offset*/,
                                              std::span<char> /*into*/) const {
  return system_error(ENOTSUP);
}

Result<std::unique_ptr<ByteReader>> IntermediateFile::read_back() {
  assert(handle_ != kNoHandle && "the file is held");
  if (!move_to(as_handle(handle_), 0)) return SystemError{0, reason_of(::GetLastError())};
  return std::unique_ptr<ByteReader>(std::make_unique<TextModeReader>(as_handle(handle_)));
}

// The path is checked to name this very file before it is deleted, so that a file that has
// taken its place meanwhile is left alone. The name goes once the lock's handle is closed.
Result<void> IntermediateFile::remove() {
  Result<void> removed;
  if (handle_ == kNoHandle) {
    removed = system_error(EBADF);
  } else if (!path_names(path_, as_handle(handle_))) {
    removed = system_error(ENOENT);  // another file in its place is not this one's to delete
  } else if (::DeleteFileA(path_.c_str()) == 0) {
    removed = SystemError{0, reason_of(::GetLastError())};
  }
  release();
  return removed;
}

// The name lasts until the handle is closed, so the file is closed at once.
Result<void> IntermediateFile::remove_name() {
  return remove();
}

}  // namespace corvane
