// Shared helpers for the unit tests.
#pragma once

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"

namespace corvane::testing {

// Hands out bytes in memory `chunk` bytes per refill, so that reads cross buffer boundaries.
class ChunkedReader final : public ByteReader {
 public:
  ChunkedReader(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}

 protected:
  bool refill() override {
    if (bytes_.empty()) return false;
    const std::size_t n = std::min(chunk_, bytes_.size());
    pos_ = bytes_.data();
    end_ = bytes_.data() + n;
    bytes_.remove_prefix(n);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Returns the path of `name` inside the directory.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Writes `bytes` to `name` inside the directory and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// Returns `text` as the system's text mode stores it in a file: with CR LF line ends on
// Windows, unchanged elsewhere.
std::string as_stored(std::string_view text);

// Returns the whole content of the file at `path` (empty when it can't be read).
std::string read_bytes(const std::filesystem::path& path);

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  // Sets it to `value`, a path, spelt in the system's narrow characters.
  ScopedEnv(std::string name, const std::filesystem::path& value)
      : ScopedEnv(std::move(name), value.string().c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// A sink whose every write fails, like standard output on a full disk.
class FailingSink final : public ByteSink {
 public:
  FailingSink() : ByteSink(16) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return false; }
};

// True in the Windows build, whose platform layer follows the DOS conventions natively.
#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

#if !defined(_WIN32)
// Limits the size of every file that this process writes, for the life of the object, like
// a full disk: a write past the limit fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int);
};
#endif

// Runs `work` to its end on a new thread whose call stack holds `stack_bytes` bytes, and
// waits for it; an exception thrown by `work` is thrown again here. Throws
// std::runtime_error when no such thread can be started. A descent that recurses deeper
// than the stack allows crashes the test program.
void run_with_stack_size(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace corvane::testing
