#include "platform/cache_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace corvane {
namespace {

// Makes the directory `path` (its parents being there) unless it is there already.
bool make_directory(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::optional<std::string> cache_directory(const std::string& program) {
  // Read once, at the first call, before any thread that could change the environment.
  const char* xdg = std::getenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
  std::string base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    if (home == nullptr || home[0] != '/') return std::nullopt;
    base = std::string(home) + "/.cache";
    if (!make_directory(base)) return std::nullopt;
  }
  std::string dir = base + "/" + program;
  if (!make_directory(base) || !make_directory(dir)) return std::nullopt;
  return dir;
}

}  // namespace corvane
