#include "platform/intermediate_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/intermediate_appender.h"
#include "platform/posix/retry.h"

namespace corvane {
namespace {

using platform_detail::descriptor;
using platform_detail::retry_interrupted;

constexpr std::size_t kReadBuffer = std::size_t{1} << 20;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Returns true when `path` names the file open on `fd`, without following a link.
bool path_names(const std::string& path, int fd) {
  struct stat opened {};
  struct stat at_path {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &at_path) == 0 &&
         same_file(opened, at_path);
}

// Reads the file from the position of a descriptor that it does not own.
class DescriptorReader final : public ByteReader {
 public:
  explicit DescriptorReader(int fd)
      : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kReadBuffer)) {}

 protected:
  // Large reads go straight into the caller's memory.
  std::size_t read_unbuffered(std::span<char> dest) override {
    const ssize_t got = retry_interrupted([&] { return ::read(fd_, dest.data(), dest.size()); });
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  bool refill() override {
    const ssize_t got = retry_interrupted([&] { return ::read(fd_, buffer_.get(), kReadBuffer); });
    if (got <= 0) return false;  // the end of the file, or a read error taken as the end
    pos_ = buffer_.get();
    end_ = buffer_.get() + got;
    return true;
  }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

bool IntermediateFile::Appender::drain(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        retry_interrupted([&] { return ::write(descriptor(handle_), bytes.data(), bytes.size()); });
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    delivered_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

Result<IntermediateFile> IntermediateFile::create(const std::string& path) {
  // Another run may delete or replace the file while this one waits for the lock; the lock
  // then belongs to a file that is no longer at the path, so open the path again.
  for (;;) {
    // Anything but a regular file at the path is refused before it is opened, so that no
    // device or FIFO is ever opened; the checks on the open file below settle any race.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
      return system_error(EEXIST);

    // Appends always go to the end, even after the file has been read back.
    constexpr int kFlags =
        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd =
        retry_interrupted([&] { return ::open(path.c_str(), kFlags, S_IRUSR | S_IWUSR); });
    if (fd < 0) return system_error(errno);
    IntermediateFile file(path, fd);

    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return system_error(errno);
    if (!S_ISREG(opened.st_mode)) return system_error(EEXIST);
    if (retry_interrupted([&] { return ::flock(fd, LOCK_EX); }) != 0) return system_error(errno);

    struct stat at_path {};
    if (::lstat(path.c_str(), &at_path) != 0 || !same_file(opened, at_path)) continue;
    // A file that has another name too (a hard link) holds someone else's data as well;
    // emptying it would destroy them.
    if (at_path.st_nlink != 1) return system_error(EMLINK);

    if (::ftruncate(fd, 0) != 0) return system_error(errno);
    return file;
  }
}

void IntermediateFile::release() {
  writer_.reset();
  if (handle_ != kNoHandle) ::close(descriptor(handle_));  // closing it drops the lock
  handle_ = kNoHandle;
}

AppendResult IntermediateFile::cut_back(std::uint64_t size_before) {
  if (::ftruncate(descriptor(handle_), static_cast<off_t>(size_before)) != 0) {
    struct stat st {};
    if (::fstat(descriptor(handle_), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
    return AppendResult::kLost;
  }
  size_ = size_before;
  return AppendResult::kCutBack;
}

AppendRun IntermediateFile::append_each(std::span<const std::string_view> sources) {
  assert(handle_ != kNoHandle && "the file is held");
  // Nothing is left buffered by append(), which hands every line on before it returns. The
  // lines go out straight from where they lie, up to IOV_MAX pieces a call.
  constexpr std::size_t kMaxPieces = IOV_MAX;
  std::array<iovec, kMaxPieces> pieces{};
  std::size_t next = 0;   // the first source not yet wholly written
  std::size_t taken = 0;  // bytes of it written
  for (;;) {
    // An empty source is written whole at once, even where the next write fails.
    while (next < sources.size() && taken == 0 && sources[next].empty()) ++next;
    if (next == sources.size()) break;
    std::size_t count = 0;
    for (std::size_t i = next; i < sources.size() && count < kMaxPieces; ++i) {
      const std::string_view rest = sources[i].substr(i == next ? taken : 0);
      if (rest.empty()) continue;
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): writev only reads the bytes
      pieces[count++] = {const_cast<char*>(rest.data()), rest.size()};
    }
    const ssize_t n = retry_interrupted(
        [&] { return ::writev(descriptor(handle_), pieces.data(), static_cast<int>(count)); });
    if (n <= 0) return {next, cut_back(size_)};
    // The sources written whole count; the one the write ended in goes on from there.
    auto written = static_cast<std::size_t>(n);
    while (next < sources.size() && written > 0 && sources[next].size() - taken <= written) {
      written -= sources[next].size() - taken;
      size_ += sources[next].size();
      ++next;
      taken = 0;
    }
    taken += written;
  }
  return {next, AppendResult::kWritten};
}

Result<FileIdentity> IntermediateFile::identity() const {
  assert(handle_ != kNoHandle && "the file is held");
  struct stat st {};
  if (::fstat(descriptor(handle_), &st) != 0) return system_error(errno);
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<std::size_t> IntermediateFile::read_at(std::uint64_t offset, std::span<char> into) const {
  assert(handle_ != kNoHandle && "the file is held");
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = retry_interrupted([&] {
      return ::pread(descriptor(handle_), into.data() + done, into.size() - done,
                     static_cast<off_t>(offset + done));
    });
    if (got <= 0) break;  // the end of the file, or a read error taken as the end
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<std::unique_ptr<ByteReader>> IntermediateFile::read_back() {
  assert(handle_ != kNoHandle && "the file is held");
  if (::lseek(descriptor(handle_), 0, SEEK_SET) != 0) return system_error(errno);
  return std::unique_ptr<ByteReader>(std::make_unique<DescriptorReader>(descriptor(handle_)));
}

Result<void> IntermediateFile::remove() {
  Result<void> removed = remove_name();
  release();
  return removed;
}

Result<void> IntermediateFile::remove_name() {
  if (handle_ == kNoHandle) return system_error(EBADF);
  // Another file in its place is not this one's to delete.
  if (!path_names(path_, descriptor(handle_))) return system_error(ENOENT);
  if (::unlink(path_.c_str()) != 0) return system_error(errno);
  return {};
}

}  // namespace corvane
