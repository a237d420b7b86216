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

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = error_text(errno);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

OutputFile::OutputFile(NativeHandle handle) : ByteSink(1 << 16), handle_(handle) {}

OutputFile::~OutputFile() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

std::string OutputFile::close() {
  flush();
  if (handle_ != kNoHandle && ::close(static_cast<int>(handle_)) != 0 && first_errno_ == 0) {
    first_errno_ = errno;
  }
  handle_ = kNoHandle;
  return first_errno_ == 0 ? std::string() : error_text(first_errno_);
}

bool OutputFile::drain(std::span<const char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (first_errno_ == 0) first_errno_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace corvane
