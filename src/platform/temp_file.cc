#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvane {
namespace {

bool lock_exclusive(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<TempFile> TempFile::create(const std::string& path) {
  // Another run may delete or replace the file while this one waits for the lock; the lock
  // then belongs to a file that is no longer at the path, so open the path again.
  for (;;) {
    // Anything but a regular file at the path is refused before it is opened, so that no
    // device or FIFO is ever opened; the checks on the open file below settle any race.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return std::nullopt;

    int fd = -1;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    TempFile file(path, fd);

    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return std::nullopt;
    if (!lock_exclusive(fd)) return std::nullopt;

    struct stat at_path {};
    if (::lstat(path.c_str(), &at_path) != 0 || !same_file(opened, at_path)) continue;
    // A file that has another name too (a hard link) holds someone else's data as well;
    // emptying it would destroy them.
    if (at_path.st_nlink != 1) return std::nullopt;

    if (::ftruncate(fd, 0) != 0) return std::nullopt;
    return file;
  }
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TempFile::~TempFile() {
  release();
}

void TempFile::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

bool TempFile::remove() {
  const bool removed = ::unlink(path_.c_str()) == 0;
  release();
  return removed;
}

}  // namespace corvane
