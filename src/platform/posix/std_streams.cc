#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvane {

Result<void> ensure_standard_streams(ClosedStreams& closed) {
  closed = {};
  for (const auto& [fd, was_closed] :
       {std::pair{0, &closed.input}, std::pair{1, &closed.output}, std::pair{2, &closed.error}}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *was_closed = true;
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
