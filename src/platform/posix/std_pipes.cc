#include "platform/std_pipes.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "platform/posix/retry.h"

namespace corvane {

void prepare_standard_pipes() {
  // A reader that has gone makes write() fail with EPIPE, which the caller handles.
  std::signal(SIGPIPE, SIG_IGN);
}

Result<std::size_t> read_standard_input_some(std::span<char> dest) {
  const ssize_t n =
      platform_detail::retry_interrupted([&] { return ::read(0, dest.data(), dest.size()); });
  if (n < 0) return system_error(errno);
  return static_cast<std::size_t>(n);
}

bool standard_input_ready() {
  pollfd input{0, POLLIN, 0};
  return platform_detail::retry_interrupted([&] { return ::poll(&input, 1, 0); }) > 0;
}

Result<void> write_standard_output_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        platform_detail::retry_interrupted([&] { return ::write(1, bytes.data(), bytes.size()); });
    if (n < 0) return system_error(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace corvane
