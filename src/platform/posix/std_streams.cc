#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace corvane {

Result<void> ensure_standard_streams() {
  for (const int fd : std::array{0, 1, 2}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, since every one below it is open by now.
    int opened = -1;
    do {
      opened = ::open("/dev/null", O_RDWR);
    } while (opened == -1 && errno == EINTR);
    if (opened == -1) return system_error(errno);
    if (opened != fd) {
      const int moved = ::dup2(opened, fd);
      const int failure = errno;
      ::close(opened);
      if (moved != fd) return system_error(failure);
    }
  }
  return {};
}

}  // namespace corvane
