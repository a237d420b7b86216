#include "platform/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/file_io.h"
#include "platform/path_rules.h"
#include "platform/posix/retry.h"

namespace corvane {
namespace {

// Returns when the file `st` tells of was last written, in nanoseconds.
std::uint64_t modified_of(const struct stat& st) {
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000U +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
}

using platform_detail::retry_interrupted;

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `limit` bytes of `fd` into `contents`, starting with room for `expected`;
// stops at the end of the file. Returns 0, or the error number of a failed read.
int read_up_to(int fd, std::size_t expected, std::size_t limit, FileContents& contents) {
  std::size_t capacity = contents.start(std::min(expected, limit));
  while (const std::size_t room = contents.grow_if_full(capacity, limit)) {
    const ssize_t n =
        retry_interrupted([&] { return ::read(fd, contents.data.get() + contents.size, room); });
    if (n < 0) return errno;
    if (n == 0) break;
    contents.size += static_cast<std::size_t>(n);
  }
  return 0;
}

// Reads the open file `fd`, whose status is `st`, under `rules`.
Result<FileContents> read_open(int fd, const struct stat& st, const ReadRules& rules) {
  if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
  FileContents contents;
  if (S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > rules.max_regular || size > SIZE_MAX - 1) return system_error(EFBIG);
    const auto n = static_cast<std::size_t>(size);
    if (const int failure = read_up_to(fd, n, n, contents); failure != 0)
      return system_error(failure);
    return contents;
  }
  // Reading blocks from here on, as a FIFO's writer expects.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // One byte past the limit tells a source that gives more.
  const std::size_t limit = rules.max_unsized;
  if (const int failure = read_up_to(fd, 0, limit + 1, contents); failure != 0)
    return system_error(failure);
  if (contents.size > limit) return SystemError{EFBIG, unsized_too_large_text()};
  return contents;
}

// Waits until a writer has opened the FIFO open on `fd` (opened without blocking, so that
// it has no writer yet perhaps) and written to it or closed it again: a read before that
// finds no writer and ends at once, as if the FIFO were empty. A failed wait is left to
// the read.
void wait_for_writer(int fd) {
  pollfd ready{fd, POLLIN, 0};
  (void)retry_interrupted([&] { return ::poll(&ready, 1, -1); });
}

bool has_source_suffix(std::string_view name) {
  const std::size_t n = name.size();
  return n > 2 && name[n - 2] == '.' && (name[n - 1] == 'c' || name[n - 1] == 'h');
}

std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!ends_in_separator(dir)) path += kPathSeparator;
  path += name;
  return path;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Adds the source files below the directory open on `fd` (owned from here on), at `path`,
// to `listing`. Each directory below is opened through the descriptor of the one that holds
// it and never through a link, so that a directory swapped for a link meanwhile is not
// entered; one descriptor is held for each level of the walk.
// The walk's rules, and what it has taken so far.
struct WalkState {
  const WalkRules& rules;
  dev_t device = 0;  // the walked directory's file system
  std::uint64_t bytes = 0;
};

void walk(int fd, const std::string& path, DirectoryListing& listing, WalkState& state) {
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (dir == nullptr) {
    listing.unreadable.push_back({path, system_error(errno)});
    ::close(fd);
    return;
  }
  std::vector<std::string> below;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) listing.unreadable.push_back({path, system_error(errno)});
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
    if (S_ISDIR(st.st_mode)) {
      if (state.rules.one_file_system && st.st_dev != state.device) {
        ++listing.other_mounts;
      } else {
        below.emplace_back(name);
      }
      continue;
    }
    if (!has_source_suffix(name)) continue;
    // A link to a regular file is taken as the file; a link to a directory is not walked.
    if (S_ISLNK(st.st_mode) && ::fstatat(fd, entry->d_name, &st, 0) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (listing.files.size() >= state.rules.max_files ||
        size > state.rules.max_bytes - state.bytes) {
      listing.cut = true;
      return;
    }
    state.bytes += size;
    listing.files.push_back({joined(path, name), identity_of(st), size, modified_of(st)});
  }
  for (const std::string& name : below) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int sub = retry_interrupted([&] { return ::openat(fd, name.c_str(), kFlags); });
    if (sub < 0) {
      // What is no directory by now (a link put in its place) is left out as a link is.
      if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT)
        listing.unreadable.push_back({joined(path, name), system_error(errno)});
      continue;
    }
    walk(sub, joined(path, name), listing, state);
    if (listing.cut) return;
  }
}

}  // namespace

std::string unsized_too_large_text() {
  return error_text(EFBIG) + " (more than " + std::to_string(kMaxUnsizedBytes >> 20) +
         " MiB from a file that is not a regular one)";
}

Result<PathFacts> examine_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_error(errno);
  PathFacts facts;
  facts.identity = identity_of(st);
  facts.directory = S_ISDIR(st.st_mode);
  facts.regular = S_ISREG(st.st_mode);
  if (facts.regular) facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified = modified_of(st);
  return facts;
}

Result<WholeFile> read_whole_file(const std::string& path, const ReadRules& rules) {
  // Opening never waits for a FIFO's writer (nor a device for its line); the wait below
  // does, once the file is known to be the one expected.
  const Descriptor fd(retry_interrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
  if (fd.get() < 0) return system_error(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_error(errno);
  const FileIdentity identity = identity_of(st);
  if (rules.expected && *rules.expected != identity) return SystemError{0, kReplacedText};
  if (S_ISFIFO(st.st_mode)) wait_for_writer(fd.get());
  Result<FileContents> contents = read_open(fd.get(), st, rules);
  if (!contents) return contents.error();
  return WholeFile{std::move(contents).value(), identity};
}

Result<FileContents> read_standard_input(const ReadRules& rules) {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return system_error(errno);
  return read_open(STDIN_FILENO, st, rules);
}

DirectoryListing list_sources(const std::string& dir, const WalkRules& rules) {
  DirectoryListing listing;
  // The directory named is entered even through a link: it was named.
  const int fd = retry_interrupted(
      [&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) {
    listing.unreadable.push_back({dir, system_error(errno)});
    return listing;
  }
  struct stat st {};
  WalkState state{rules, ::fstat(fd, &st) == 0 ? st.st_dev : dev_t{}, 0};
  walk(fd, dir, listing, state);
  const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::sort(listing.files.begin(), listing.files.end(), by_path);
  std::sort(listing.unreadable.begin(), listing.unreadable.end(), by_path);
  return listing;
}

}  // namespace corvane
