// Shared helpers for the unit tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace corvane::testing
