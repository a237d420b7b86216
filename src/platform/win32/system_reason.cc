#include "platform/win32/system_reason.h"

#include <array>
#include <cerrno>

#include "platform/file_io.h"

namespace corvane::platform_detail {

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

}  // namespace corvane::platform_detail
