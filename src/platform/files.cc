// The parts of the file reader and the stream sink that are the same on every system; the
// system's own reads and writes are in posix/files.cc and win32/files.cc.
#include "platform/files.h"

namespace corvane {
namespace {

constexpr std::size_t kReadBuffer = std::size_t{64} * 1024;

}  // namespace

FileReader::FileReader(NativeHandle handle, bool regular, std::uint64_t size,
                       std::optional<FileIdentity> identity)
    : handle_(handle), regular_(regular), size_(size), identity_(identity) {}

std::size_t FileReader::read_some(char* dest, std::size_t n) {
  if (limit_ < n) n = static_cast<std::size_t>(limit_);
  if (n == 0) return 0;
  const std::size_t got = read_raw(dest, n);
  limit_ -= got;
  return got;
}

bool FileReader::refill() {
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kReadBuffer);
  const std::size_t n = read_some(buffer_.get(), kReadBuffer);
  if (n == 0) return false;
  pos_ = buffer_.get();
  end_ = buffer_.get() + n;
  return true;
}

std::size_t FileReader::read_unbuffered(std::span<char> dest) {
  return read_some(dest.data(), dest.size());
}

FdSink::FdSink(int fd, std::size_t capacity) : ByteSink(capacity), fd_(fd) {}

}  // namespace corvane
