// Files on the host system: buffered readers of source files and writers to the standard
// streams. With the intermediate file, these are the only places where Corvane opens a file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/result.h"

namespace corvane {

enum class FollowLinks { kYes, kNo };

class FileReader final : public ByteReader {
 public:
  // Opens `path` for reading without blocking on FIFOs or devices. Fails with the system's
  // reason when it can't be opened, when it is a directory, or when `follow` is kNo and it
  // is a symbolic link.
  [[nodiscard]] static Result<std::unique_ptr<FileReader>> open(const std::string& path,
                                                                FollowLinks follow);

  ~FileReader() override;

  // Returns the size of the file in bytes: the stored length of a regular file when it was
  // opened, or the end position of a seekable device measured now. Fails when it can't be
  // determined (a FIFO, a socket, a terminal: with ESPIPE).
  [[nodiscard]] Result<std::uint64_t> measured_size() const;

  // Returns which file this is. Fails when the system can't tell.
  [[nodiscard]] Result<FileIdentity> identity() const;

  // Stops delivering bytes after `limit` more bytes have been read from the file.
  void set_limit(std::uint64_t limit) { limit_ = limit; }

 protected:
  bool refill() override;
  std::size_t read_unbuffered(std::span<char> dest) override;

 private:
  FileReader(NativeHandle handle, bool regular, std::uint64_t size,
             std::optional<FileIdentity> identity = std::nullopt);

  // Returns the count of one read() of at most `n` bytes into `dest`, within the limit; 0 at
  // the end of the file or after a read error.
  std::size_t read_some(char* dest, std::size_t n);

  // The same as read_some without the limit: the system's own read, in each variant.
  std::size_t read_raw(char* dest, std::size_t n);

  NativeHandle handle_;
  bool regular_;  // a regular file, whose size_ was taken when it was opened
  std::uint64_t size_;
  std::optional<FileIdentity> identity_;  // taken when it was opened, where that costs nothing
  std::uint64_t limit_ = UINT64_MAX;
  std::unique_ptr<char[]> buffer_;  // allocated at the first refill
};

class FdSink final : public ByteSink {
 public:
  // Writes to an already open descriptor that the sink does not own (standard output or
  // standard error), through a buffer of `capacity` bytes, with the system's text line ends.
  FdSink(int fd, std::size_t capacity);

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  int fd_;
};

}  // namespace corvane
