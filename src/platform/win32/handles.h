// Conversions between NativeHandle and HANDLE, a file's identity, the end of a directory
// search and text-mode output; for the platform's Windows sources only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file_identity.h"
#include "platform/native_handle.h"

namespace corvane::platform_detail {

// Returns the HANDLE that `handle` holds.
inline HANDLE as_handle(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// Returns `handle` held as a NativeHandle; INVALID_HANDLE_VALUE becomes kNoHandle.
inline NativeHandle from_handle(HANDLE handle) {
  return reinterpret_cast<NativeHandle>(handle);
}

// Returns which file is open on `handle`; nullopt when the system can't tell. It costs a
// query of the volume.
inline std::optional<FileIdentity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Ends a directory search of FindFirstFileA when it goes out of scope.
class SearchCloser {
 public:
  explicit SearchCloser(HANDLE search) : search_(search) {}
  ~SearchCloser() { ::FindClose(search_); }
  SearchCloser(const SearchCloser&) = delete;
  SearchCloser& operator=(const SearchCloser&) = delete;

 private:
  HANDLE search_;
};

// Writes all of `bytes` to `handle` at its current position, each LF as CR LF as text mode
// stores it. Returns the number of bytes that reached the file, which is all of them
// (with the added CRs) unless a write failed; `failed` tells which.
std::size_t write_text(HANDLE handle, std::span<const char> bytes, bool& failed);

}  // namespace corvane::platform_detail
