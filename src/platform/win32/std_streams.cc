#include "platform/std_streams.h"

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cerrno>

namespace corvane {

// A standard stream that the process was started without has no handle behind its
// descriptor; the null device takes its place.
Result<void> ensure_standard_streams() {
  for (const int fd : std::array{0, 1, 2}) {
    const auto handle = ::_get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    const int opened = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (opened == -1) return system_error(errno);
    if (opened != fd) {
      const int moved = ::_dup2(opened, fd);
      const int failure = errno;
      ::_close(opened);
      if (moved != 0) return system_error(failure);
    }
  }
  return {};
}

}  // namespace corvane
