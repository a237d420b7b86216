// Where corvane-graph's output goes: standard output, or a file that takes the place of its
// target whole or not at all. Both keep the system's reason for the first write that
// failed, so that the caller can say why the output was lost.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "bytes/byte_sink.h"
#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/result.h"

namespace corvane {

// Output that can tell why it was lost.
class OutputSink : public ByteSink {
 public:
  // Hands on every buffered byte and ends the output. Fails with the reason of the first
  // write that failed, or of the step that ends the output.
  [[nodiscard]] virtual Result<void> commit() = 0;

 protected:
  using ByteSink::ByteSink;
};

// Standard output (descriptor 1, not owned), in the system's text line ends.
class StandardOutput final : public OutputSink {
 public:
  explicit StandardOutput(std::size_t capacity);

  // Flushes. Fails with the reason of the first write that failed.
  [[nodiscard]] Result<void> commit() override;

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  std::optional<SystemError> failure_;
};

// A new content for the file at a path. A regular file (or one yet to be made) is written
// as a temporary file beside it, in the same directory, and renamed over it by commit():
// until then, and whenever writing fails, the file at the path stays as it was. The new
// file keeps the owner, group and permission bits of the one it replaces (else it gets
// those of any new file). A symbolic link is followed: the file it names is replaced.
// Written in place are: anything else that can be opened for writing (a device, a FIFO), a
// file in a directory where no file can be made, and a file of another owner or group that
// the new file can't be given. On POSIX systems every signal that ends the program (but
// SIGKILL, which nothing can catch) removes the temporary file before it does.
class OutputFile final : public OutputSink {
 public:
  // Opens the new content of `path`. Fails with the system's reason when the file at `path`
  // may not be written, or the temporary file can't be made beside it.
  [[nodiscard]] static Result<std::unique_ptr<OutputFile>> create(const std::string& path);

  // Closes the file; a temporary file not committed is removed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Flushes and closes the file, and renames the temporary file over the target. Fails with
  // the reason of the first write, close or rename that failed; the temporary file is then
  // removed and the target left as it was.
  [[nodiscard]] Result<void> commit() override;

  // Returns the path of the temporary file being written; empty when written in place.
  [[nodiscard]] const std::string& temporary_path() const { return temporary_; }

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  OutputFile(NativeHandle handle, std::string target, std::string temporary);

  // Opens `path` itself for writing, creating it or cutting it to length 0. Fails with the
  // system's reason.
  static Result<std::unique_ptr<OutputFile>> create_in_place(std::string path);

  // Closes the handle and removes the temporary file, if they are still there.
  void discard();

  NativeHandle handle_;
  std::string target_;     // what the temporary file is renamed to
  std::string temporary_;  // empty when the target is written in place
  std::optional<SystemError> failure_;
  bool removal_armed_ = false;  // a signal that ends the program removes the temporary file
};

// Returns which file `path` names, following symbolic links. Fails with the system's reason
// when it names none or the system can't tell.
[[nodiscard]] Result<FileIdentity> identity_of_path(const std::string& path);

}  // namespace corvane
