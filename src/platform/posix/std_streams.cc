#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace corvane {

bool ensure_standard_streams() {
  for (const int fd : std::array{0, 1, 2}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, since every one below it is open by now.
    int opened = -1;
    do {
      opened = ::open("/dev/null", O_RDWR);
    } while (opened == -1 && errno == EINTR);
    if (opened == -1) return false;
    if (opened != fd) {
      const int moved = ::dup2(opened, fd);
      ::close(opened);
      if (moved != fd) return false;
    }
  }
  return true;
}

}  // namespace corvane
