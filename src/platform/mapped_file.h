// A file's bytes mapped read-only into memory: the pages are read as they are touched, so a
// large file of which a part is read costs that part. (On Windows, where a mapped file
// can't be replaced while it is mapped, the file is read whole instead.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace corvane {

class MappedFile {
 public:
  // Maps the whole of the regular file `path`; fails with the system's reason.
  [[nodiscard]] static Result<MappedFile> open(const std::string& path);

  MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Returns the file's bytes, valid as long as the mapping.
  [[nodiscard]] std::string_view bytes() const { return {data_, size_}; }

  // Gives back the memory of the whole pages within `part` (of bytes()), read through for
  // now: they are read from the file again when touched.
  void give_back(std::string_view part) const;

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  void release();

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

inline MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

inline MappedFile::~MappedFile() {
  release();
}

}  // namespace corvane
