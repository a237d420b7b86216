#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace corvane {
bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

std::string error_text(int number) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which may or may not be in the buffer.
  return ::strerror_r(number, buffer, sizeof buffer);
}

SystemError system_error(int number) {
  return {number, error_text(number)};
}

}  // namespace corvane
