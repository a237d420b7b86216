#include "platform/real_path.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace corvane {

Result<std::string> real_path(const std::string& path) {
  // The full path, "." and ".." resolved; a path that does not exist is refused as on POSIX.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return system_error(ENOENT);
  const std::unique_ptr<char, decltype(&std::free)> full(::_fullpath(nullptr, path.c_str(), 0),
                                                         &std::free);
  if (full == nullptr) return system_error(errno);
  return std::string(full.get());
}

}  // namespace corvane
