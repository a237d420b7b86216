#include "cmdline/temp_path.h"

#include <cstdlib>

namespace corvane {

std::string join_temp_path(const std::optional<std::string_view>& tmp, std::string_view name) {
  std::string path;
  if (tmp && !tmp->empty()) {
    path.reserve(tmp->size() + name.size() + 1);
    path.append(*tmp);
    if (path.back() != '/') path.push_back('/');
  }
  path.append(name);
  return path;
}

std::optional<TempFile> make_temp_path(std::string_view name, ByteSink& err) {
  const char* tmp = std::getenv("TMP");  // NOLINT(concurrency-mt-unsafe): one thread
  std::optional<std::string_view> dir;
  if (tmp != nullptr) dir = tmp;
  std::optional<TempFile> file = TempFile::create(join_temp_path(dir, name));
  if (!file) report(err, {"can't make tempfile\n"});
  return file;
}

}  // namespace corvane
