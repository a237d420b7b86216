#include "platform/path_rules.h"

#include "bytes/shift_jis.h"

namespace corvane {
namespace {

// Calls `visit(i)` for the position of each byte of `path` that starts a character, so that
// the trail byte of a Shift_JIS double-byte character (which may be 0x5C, the backslash) is
// never taken for a separator.
template <typename Visit>
void for_each_character_start(std::string_view path, Visit&& visit) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    visit(i);
    if (is_shift_jis_lead(path[i])) ++i;
  }
}

}  // namespace

const char kPathSeparator = '\\';
const bool kDrivePaths = true;

bool ends_in_separator(std::string_view path) {
  bool ends = false;
  for_each_character_start(path, [&](std::size_t i) {
    ends = i + 1 == path.size() && (path[i] == '\\' || path[i] == '/');
  });
  return ends;
}

std::size_t directory_part_length(std::string_view path) {
  std::size_t length = 0;
  for_each_character_start(path, [&](std::size_t i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') length = i + 1;
  });
  return length;
}

}  // namespace corvane
