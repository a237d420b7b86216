// Host-system output of corvane-graph: output files, terminal tests and the system's texts
// of errors (its inputs are in platform/input_files.h). Failures are values (the strerror
// text), never messages: the caller decides what to say.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "platform/native_handle.h"
#include "platform/result.h"

namespace corvane {

// Returns true when the descriptor `fd` is a terminal (on Windows, a console that takes the
// terminal's escape sequences).
[[nodiscard]] bool is_terminal(int fd);

// Returns the strerror text of the error number `number`.
[[nodiscard]] std::string error_text(int number);

// A file created or emptied for writing, through a buffer.
class OutputFile final : public ByteSink {
 public:
  // Opens `path` for writing, creating it or cutting it to length 0. Returns null and sets
  // `error` to the system's reason when it can't be opened.
  static std::unique_ptr<OutputFile> create(const std::string& path, std::string& error);

  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Flushes and closes the file. Returns an empty text, or the reason of the first write
  // or close that failed.
  [[nodiscard]] std::string close();

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  explicit OutputFile(NativeHandle handle);

  NativeHandle handle_;
  int first_errno_ = 0;
};

}  // namespace corvane
