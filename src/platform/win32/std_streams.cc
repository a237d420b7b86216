#include "platform/std_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>

namespace corvane {

// A standard stream that the process was started without has no handle behind its
// descriptor; the null device takes its place.
Result<void> ensure_standard_streams(ClosedStreams& closed) {
  closed = {};
  for (const auto& [fd, was_closed] :
       {std::pair{0, &closed.input}, std::pair{1, &closed.output}, std::pair{2, &closed.error}}) {
    const auto handle = ::_get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    *was_closed = true;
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
