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

}  // namespace corvane
