#include "platform/mapped_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

// Returns the failure of the last Windows call.
SystemError last_error() {
  const DWORD code = ::GetLastError();
  return SystemError{platform_detail::errno_of(code), platform_detail::reason_of(code)};
}

}  // namespace

// A file mapped on Windows can't be replaced until its view ends, which would keep a later
// run from writing a new index in its place: the file is read whole instead.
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
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX / 2) {
    ::CloseHandle(file);
    return system_error(EFBIG);
  }
  const auto total = static_cast<std::size_t>(size.QuadPart);
  char* const data = new (std::nothrow) char[total];
  if (data == nullptr) {
    ::CloseHandle(file);
    return system_error(ENOMEM);
  }
  std::size_t got = 0;
  while (got < total) {
    const auto want =
        static_cast<DWORD>(std::min<std::size_t>(total - got, std::numeric_limits<DWORD>::max()));
    DWORD read = 0;
    const BOOL done = ::ReadFile(file, data + got, want, &read, nullptr);
    if (!done || read == 0) {
      // A file that ends early (cut while it was read) is an error of its own.
      SystemError error = done ? system_error(EIO) : last_error();
      ::CloseHandle(file);
      delete[] data;
      return error;
    }
    got += read;
  }
  ::CloseHandle(file);
  return MappedFile(data, total);
}

void MappedFile::give_back(std::string_view /*part*/) const {
  // The bytes were read, not mapped: nothing to give back.
}

void MappedFile::release() {
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace corvane
