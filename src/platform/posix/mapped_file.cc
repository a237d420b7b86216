#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/retry.h"

namespace corvane {

Result<MappedFile> MappedFile::open(const std::string& path) {
  const int fd = platform_detail::retry_interrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return system_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int number = errno;
    ::close(fd);
    return system_error(number);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return system_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    return MappedFile(nullptr, 0);
  }
  if (size > SIZE_MAX) {
    ::close(fd);
    return system_error(EFBIG);
  }
  void* const at = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  const int number = errno;
  ::close(fd);  // the mapping keeps the file
  if (at == MAP_FAILED) return system_error(number);
  return MappedFile(static_cast<const char*>(at), static_cast<std::size_t>(size));
}

void MappedFile::give_back(std::string_view part) const {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(part.data());  // NOLINT: an address
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + part.size()) / page * page;
  if (data_ == nullptr || last <= first) return;
  // Advice only: pages it does not drop cost memory, nothing else.
  static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first,  // NOLINT
                              MADV_DONTNEED));
}

void MappedFile::release() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);  // NOLINT: munmap's type
  data_ = nullptr;
  size_ = 0;
}

}  // namespace corvane
