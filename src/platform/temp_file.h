// The intermediate file on disk: created or emptied safely, and locked for the whole run so
// that two runs with the same path never mix their lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

class TempFile {
 public:
  // Opens the regular file at `path`, creating it readable and writable by its owner only
  // when it is missing, waits for an exclusive lock on it and then empties it. Never follows
  // a symbolic link. Returns nullopt when the path holds anything but a regular file, a file
  // that has another name too (a hard link), or when the file can't be created, locked or
  // emptied.
  static std::optional<TempFile> create(const std::string& path);

  // An object that holds no file.
  TempFile() = default;

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Releases the lock; the file stays where it is.
  ~TempFile();

  const std::string& path() const { return path_; }

  // Deletes the file and then releases the lock. Returns false when the file could not be
  // deleted (the lock is released all the same).
  bool remove();

 private:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  void release();

  std::string path_;
  int fd_ = -1;
};

}  // namespace corvane
