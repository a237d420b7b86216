#include "platform/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace corvane {

Result<std::string> current_directory() {
  // The buffer doubles until the path fits.
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return system_error(errno);
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace corvane
