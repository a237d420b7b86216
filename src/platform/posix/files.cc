#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry.h"

namespace corvane {
namespace {

using platform_detail::descriptor;
using platform_detail::retry_interrupted;

// Files are opened with O_NONBLOCK, so that opening a FIFO never waits for its other end.
// On a regular file the flag changes nothing about reads and writes, which always complete,
// so it is left set rather than cleared with one more system call per file.

}  // namespace

Result<std::unique_ptr<FileReader>> FileReader::open(const std::string& path, FollowLinks follow) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (follow == FollowLinks::kNo) flags |= O_NOFOLLOW;
  const int fd = retry_interrupted([&] { return ::open(path.c_str(), flags); });
  if (fd < 0) return system_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int failure = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return system_error(failure);
  }
  const bool regular = S_ISREG(st.st_mode);
  return std::unique_ptr<FileReader>(new FileReader(
      fd, regular, regular ? static_cast<std::uint64_t>(st.st_size) : 0,
      FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}));
}

FileReader::~FileReader() {
  ::close(descriptor(handle_));
}

Result<std::uint64_t> FileReader::measured_size() const {
  if (regular_) return size_;
  struct stat st {};
  if (::fstat(descriptor(handle_), &st) != 0) return system_error(errno);
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(descriptor(handle_)))
    return system_error(ESPIPE);
  const off_t end = ::lseek(descriptor(handle_), 0, SEEK_END);
  if (end < 0 || ::lseek(descriptor(handle_), 0, SEEK_SET) < 0) return system_error(errno);
  return static_cast<std::uint64_t>(end);
}

Result<FileIdentity> FileReader::identity() const {
  if (!identity_) return system_error(ENOTSUP);
  return *identity_;
}

std::size_t FileReader::read_raw(char* dest, std::size_t n) {
  const ssize_t got = retry_interrupted([&] { return ::read(descriptor(handle_), dest, n); });
  return got > 0 ? static_cast<std::size_t>(got) : 0;  // a read error taken as the end
}

bool FdSink::drain(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = retry_interrupted([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace corvane
