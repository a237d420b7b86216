/*
 * Builds the intermediate file's path as text only, from TMP and a name, without touching the
 * disk.
 */
#include "corvane/cmdline/temp_path.h"

#include <cstdlib>

#include "platform/path_rules.h"

namespace corvane {

std::string join_temp_path(const std::optional<std::string_view>& tmp, std::string_view name) {
  std::string path;
  if (tmp && !tmp->empty()) {
    path.reserve(tmp->size() + name.size() + 1);
    path.append(*tmp);
    if (!ends_in_separator(path)) path.push_back(kPathSeparator);
  }
  path.append(name);
  return path;
}

std::string temp_path_from_environment(std::string_view name) {
  const char* tmp = std::getenv("TMP");  // NOLINT(concurrency-mt-unsafe): one thread
  std::optional<std::string_view> dir;
  // A string_view must not be built from a null pointer, so an unset TMP leaves `dir` empty.
  if (tmp != nullptr) dir = tmp;
  return join_temp_path(dir, name);
}

}  // namespace corvane
