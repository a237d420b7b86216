#include "platform/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/startup.h"

namespace corvane::platform_detail {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Names that begin with '.' never match; only regular files and directories do, symbolic
// links followed. Names are compared case-sensitively.
Result<std::vector<std::string>> find_matches(const std::string& dir_part,
                                              std::string_view pattern) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(dir_part.empty() ? "." : dir_part.c_str()));
  if (!dir) return system_error(errno);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.' || !wildcard_match(pattern, name)) continue;
    std::string path = dir_part;
    path.append(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    names.push_back(std::move(path));
  }
  return names;
}

}  // namespace corvane::platform_detail
