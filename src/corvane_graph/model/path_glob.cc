#include "corvane_graph/model/path_glob.h"

#include <cstddef>
#include <string>

namespace corvane {
namespace {

// Matches the set that starts at glob[g] (just after '[') against `c`; sets `g` past the
// set. An unclosed '[' stands for itself.
bool in_set(std::string_view glob, std::size_t& g, char c, bool& closed) {
  std::size_t at = g;
  const bool negated = at < glob.size() && (glob[at] == '!' || glob[at] == '^');
  if (negated) ++at;
  bool found = false;
  bool first = true;
  while (at < glob.size() && (first || glob[at] != ']')) {
    first = false;
    char low = glob[at];
    if (low == '\\' && at + 1 < glob.size()) low = glob[++at];
    char high = low;
    if (at + 2 < glob.size() && glob[at + 1] == '-' && glob[at + 2] != ']') {
      high = glob[at + 2];
      at += 2;
    }
    if (low <= c && c <= high) found = true;
    ++at;
  }
  closed = at < glob.size();
  if (closed) g = at + 1;
  return found != negated;
}

// Matches the whole of `path` against the whole of `glob`, backtracking to the last '*'.
bool matches_whole(std::string_view glob, std::string_view path) {
  std::size_t g = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_p = 0;
  while (p < path.size()) {
    bool step = false;
    if (g < glob.size()) {
      const char c = glob[g];
      if (c == '*') {
        star = ++g;
        star_p = p;
        continue;
      }
      if (c == '?') {
        ++g;
        step = true;
      } else if (c == '[') {
        std::size_t after = g + 1;
        bool closed = false;
        const bool hit = in_set(glob, after, path[p], closed);
        if (closed) {
          step = hit;
          if (hit) g = after;
        } else {
          step = path[p] == '[';
          if (step) ++g;
        }
      } else {
        std::size_t at = g;
        if (c == '\\' && at + 1 < glob.size()) ++at;
        step = glob[at] == path[p];
        if (step) g = at + 1;
      }
    }
    if (step) {
      ++p;
      continue;
    }
    if (star == std::string_view::npos) return false;
    g = star;
    p = ++star_p;
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace

bool path_matches(std::string_view glob, std::string_view path) {
  std::string directory;
  if (glob.ends_with('/')) {
    directory.assign(glob);
    directory += '*';
    glob = directory;
  }
  if (matches_whole(glob, path)) return true;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (matches_whole(glob, path.substr(slash + 1))) return true;
  }
  return false;
}

}  // namespace corvane
