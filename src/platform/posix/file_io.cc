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
namespace {

namespace fs = std::filesystem;

// Reads `fd` to its end into `contents`, starting with room for `expected` bytes. Returns
// 0, or the error number of a failed read.
int read_all(int fd, std::size_t expected, FileContents& contents) {
  std::size_t capacity = contents.start(expected);
  for (;;) {
    contents.grow_if_full(capacity);
    const ssize_t n = ::read(fd, contents.data.get() + contents.size, capacity - contents.size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    contents.size += static_cast<std::size_t>(n);
  }
  return 0;
}

bool has_source_suffix(const std::string& name) {
  const std::size_t n = name.size();
  return n > 2 && name[n - 2] == '.' && (name[n - 1] == 'c' || name[n - 1] == 'h');
}

}  // namespace

FileContents read_whole_file(const std::string& path, ReadAs /*as*/) {
  FileContents result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    result.error = error_text(errno);
    return result;
  }
  struct stat info {};
  std::size_t expected = 0;
  int failure = 0;
  if (::fstat(fd, &info) != 0) {
    failure = errno;
  } else if (S_ISDIR(info.st_mode)) {
    failure = EISDIR;
  } else {
    if (S_ISREG(info.st_mode)) expected = static_cast<std::size_t>(info.st_size);
    // Reading blocks from here on, as a FIFO's writer expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    failure = read_all(fd, expected, result);
  }
  ::close(fd);
  if (failure != 0) {
    result.data.reset();
    result.size = 0;
    result.error = error_text(failure);
  }
  return result;
}

FileContents read_standard_input(ReadAs /*as*/) {
  FileContents result;
  const int failure = read_all(STDIN_FILENO, 0, result);
  if (failure != 0) result.error = error_text(failure);
  return result;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DirectoryListing list_sources(const std::string& dir) {
  DirectoryListing listing;
  std::vector<fs::path> pending{fs::path(dir)};
  while (!pending.empty()) {
    const fs::path current = pending.back();
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(current, ec);
    if (ec) {
      listing.errors.push_back(current.string() + ": " + ec.message());
      continue;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      std::error_code kind_ec;
      if (entry.is_directory(kind_ec) && !entry.is_symlink(kind_ec)) {
        pending.push_back(entry.path());
      } else if (entry.is_regular_file(kind_ec) &&
                 has_source_suffix(entry.path().filename().string())) {
        listing.files.push_back(entry.path().string());
      }
    }
    if (ec) listing.errors.push_back(current.string() + ": " + ec.message());
  }
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.errors.begin(), listing.errors.end());
  return listing;
}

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

}  // namespace corvane
