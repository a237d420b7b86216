#include "corvane_graph/model/path_glob.h"

#include <string>

#include "corvane_graph/model/name_filter.h"

namespace corvane {

bool path_matches(std::string_view glob, std::string_view path) {
  // The shell patterns of --ignore, over the path and each of its ends after a '/'.
  std::string directory;
  if (glob.ends_with('/')) {
    directory.assign(glob);
    directory += '*';
    glob = directory;
  }
  if (matches_pattern(glob, path)) return true;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (matches_pattern(glob, path.substr(slash + 1))) return true;
  }
  return false;
}

}  // namespace corvane
