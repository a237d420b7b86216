#include "platform/working_directory.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

namespace corvane {
namespace {

// Returns the failure of the system's error `code`.
SystemError failure_of(DWORD code) {
  const int number = platform_detail::errno_of(code);
  return {number == 0 ? EIO : number, platform_detail::reason_of(code)};
}

}  // namespace

Result<std::string> current_directory() {
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return failure_of(GetLastError());
  std::vector<char> buffer(size);
  const DWORD length = GetCurrentDirectoryA(size, buffer.data());
  if (length == 0 || length >= size) return failure_of(GetLastError());
  return std::string(buffer.data(), length);
}

}  // namespace corvane
