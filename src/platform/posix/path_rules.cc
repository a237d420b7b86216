#include "platform/path_rules.h"

namespace corvane {

// Only '/' separates; a backslash or a colon is an ordinary byte of a name.
const char kPathSeparator = '/';
const bool kDrivePaths = false;

bool ends_in_separator(std::string_view path) {
  return !path.empty() && path.back() == '/';
}

std::size_t directory_part_length(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace corvane
