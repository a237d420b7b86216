#include "platform/cache_directory.h"

#include <windows.h>

#include <cstdlib>

namespace corvane {

std::optional<std::string> cache_directory(const std::string& program) {
  const char* local = std::getenv("LOCALAPPDATA");  // NOLINT(concurrency-mt-unsafe)
  if (local == nullptr || local[0] == '\0') return std::nullopt;
  std::string dir = std::string(local) + "\\" + program;
  if (!::CreateDirectoryA(dir.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::nullopt;
  }
  return dir;
}

}  // namespace corvane
