// The intermediate file: one owner from its creation to its removal. The file is created or
// emptied safely, locked for the whole run so that two runs with the same path never mix
// their lines, written, cut back, read back and deleted through the one descriptor opened
// at its creation, so that no later step can be led to another file by the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/result.h"

namespace corvane {

// What became of the lines of one source handed to IntermediateFile::append.
enum class AppendResult {
  kWritten,  // every line reached the file
  kCutBack,  // a write failed; the file holds none of the source's lines
  kLost,     // a write failed and the file could not be cut back either
};

// What became of the sources handed to IntermediateFile::append_each.
struct AppendRun {
  std::size_t written = 0;                     // sources wholly in the file, from the first on
  AppendResult next = AppendResult::kWritten;  // what became of the one after them, if any
};

class IntermediateFile {
 public:
  // Opens the regular file at `path`, creating it readable and writable by its owner only
  // when it is missing, waits for an exclusive lock on it and then empties it. Never follows
  // a symbolic link. Fails when the path holds anything but a regular file (with EEXIST), a
  // file that has another name too (a hard link: EMLINK), or when the file can't be
  // created, locked or emptied (with the system's reason).
  [[nodiscard]] static Result<IntermediateFile> create(const std::string& path);

  IntermediateFile(IntermediateFile&& other) noexcept;
  IntermediateFile& operator=(IntermediateFile&& other) noexcept;
  IntermediateFile(const IntermediateFile&) = delete;
  IntermediateFile& operator=(const IntermediateFile&) = delete;

  // Releases the lock; the file stays where it is.
  ~IntermediateFile();

  // Returns the path the file was created at.
  [[nodiscard]] const std::string& path() const { return path_; }

  // Returns which file this is, to tell it among sources opened by other paths. Fails when
  // the system can't tell. The file must be held.
  [[nodiscard]] Result<FileIdentity> identity() const;

  // Returns the number of bytes the appends have left in the file. Never fails.
  [[nodiscard]] std::uint64_t size() const { return size_; }

  // Appends what `write_lines(sink)` writes to the ByteSink it is given, and hands it to the
  // system. When any of it can't be written, the file is cut back to its size before, so
  // that none of it remains. Returns what became of the lines; the file must be held.
  template <typename WriteLines>
  [[nodiscard]] AppendResult append(WriteLines&& write_lines) {
    ByteSink& sink = begin_append();
    write_lines(sink);
    return end_append();
  }

  // Appends the lines of each source in `sources`, one after the other, as append() would
  // one source at a time, in as few system calls as it can. Stops at the first source whose
  // lines can't all be written: the file is cut back to its size before that source, as
  // append() does. Returns how many sources were written whole and what became of the one
  // after them (kWritten when every source was). The file must be held.
  [[nodiscard]] AppendRun append_each(std::span<const std::string_view> sources);

  // Reads the file's bytes from `offset` on into `into`, as many as fit, without moving
  // the position that read_back() reads from; may be called from several threads at once.
  // Returns how many were read, fewer only at the end of the file or after a read error.
  // Fails (with ENOTSUP) where the system can only read the file as a stream from its
  // first byte (its text mode changes the line ends). The file must be held.
  [[nodiscard]] Result<std::size_t> read_at(std::uint64_t offset, std::span<char> into) const;

  // Returns a reader of the file's bytes from its first, valid until the next append or
  // removal; the file must be held. Fails with the system's reason when the file can't be
  // rewound; throws std::bad_alloc when the reader's buffer can't be allocated.
  [[nodiscard]] Result<std::unique_ptr<ByteReader>> read_back();

  // Deletes the file and then releases the lock; a path that no longer names this file
  // (another has been put in its place) is left alone. Fails when the file could not be
  // deleted (the lock is released all the same).
  [[nodiscard]] Result<void> remove();

  // Deletes the file as remove() does, but where a deleted file's name is gone at once
  // (POSIX) keeps it open: its storage, which takes the system a while to free when the
  // file is large, and the lock are released only when this object is destroyed. Elsewhere
  // the same as remove(). Fails when the file could not be deleted.
  [[nodiscard]] Result<void> remove_name();

 private:
  class Appender;

  IntermediateFile(std::string path, NativeHandle handle);
  ByteSink& begin_append();
  AppendResult end_append();
  AppendResult cut_back(std::uint64_t size_before);
  void release();

  std::string path_;
  NativeHandle handle_ = kNoHandle;
  std::uint64_t size_ = 0;              // bytes the file holds
  std::unique_ptr<Appender> writer_;    // made afresh after a failed write
  std::uint64_t delivered_before_ = 0;  // what writer_ had delivered when the append began
};

}  // namespace corvane
