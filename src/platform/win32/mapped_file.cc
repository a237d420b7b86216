#include "platform/mapped_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

// Returns the failure of the last Windows call.
SystemError last_error() {
  const DWORD code = ::GetLastError();
  return SystemError{platform_detail::errno_of(code), platform_detail::reason_of(code)};
}

}  // namespace

Result<MappedFile> MappedFile::open(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    SystemError error = last_error();
    ::CloseHandle(file);
    return error;
  }
  if (size.QuadPart == 0) {
    ::CloseHandle(file);
    return MappedFile(nullptr, 0);
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) {
    ::CloseHandle(file);
    return system_error(EFBIG);
  }
  const HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    SystemError error = last_error();
    ::CloseHandle(file);
    return error;
  }
  const void* const at = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  SystemError error = at == nullptr ? last_error() : SystemError{};
  // The view keeps the file and the mapping.
  ::CloseHandle(mapping);
  ::CloseHandle(file);
  if (at == nullptr) return error;
  return MappedFile(static_cast<const char*>(at), static_cast<std::size_t>(size.QuadPart));
}

void MappedFile::give_back(std::string_view /*part*/) const {
  // The system trims a view's pages from memory as it needs: nothing to do.
}

void MappedFile::release() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace corvane
