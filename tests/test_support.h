// Shared helpers for the unit tests.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"

namespace corvane::testing {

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

// Returns the whole content of the file at `path` (empty when it can't be read).
std::string read_bytes(const std::filesystem::path& path);

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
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

}  // namespace corvane::testing
