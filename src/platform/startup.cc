#include "platform/startup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/shift_jis.h"

namespace corvane {
namespace {

// Returns the value of the character at `i` and advances `i` past it.
unsigned dos_char_at(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (is_shift_jis_lead(lead) && i < s.size()) return lead * 256U + static_cast<unsigned char>(s[i++]);
  return lead;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Lists the entries of `dir_part` (the current directory when empty) that match `pattern`.
std::vector<std::string> matches_in(const std::string& dir_part, std::string_view pattern) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(dir_part.empty() ? "." : dir_part.c_str()));
  if (!dir) return names;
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

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Greedy match with one back-track point: the last '*' seen.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    // A '*' in the pattern is always a wildcard, even where the name holds a '*' itself.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool dos_name_less(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned ca = dos_char_at(a, i);
    const unsigned cb = dos_char_at(b, j);
    if (ca != cb) return ca < cb;
  }
  return i == a.size() && j < b.size();
}

std::vector<std::string> expand_arguments(std::span<const char* const> argv) {
  std::vector<std::string> args;
  if (argv.empty()) return args;
  args.emplace_back(argv[0] != nullptr ? argv[0] : "");
  for (const char* raw : argv.subspan(1)) {
    std::string arg = raw != nullptr ? raw : "";
    if (arg.find('"') != std::string::npos) {
      std::erase(arg, '"');
      args.push_back(std::move(arg));
      continue;
    }
    if (arg.find_first_of("*?") == std::string::npos) {
      args.push_back(std::move(arg));
      continue;
    }
    const std::size_t slash = arg.rfind('/');
    const std::string dir_part = slash == std::string::npos ? "" : arg.substr(0, slash + 1);
    const std::string_view pattern = std::string_view(arg).substr(dir_part.size());
    std::vector<std::string> found = matches_in(dir_part, pattern);
    if (found.empty()) {
      args.push_back(std::move(arg));
      continue;
    }
    std::sort(found.begin(), found.end(), [&](const std::string& x, const std::string& y) {
      return dos_name_less(std::string_view(x).substr(dir_part.size()),
                           std::string_view(y).substr(dir_part.size()));
    });
    for (std::string& name : found) args.push_back(std::move(name));
  }
  return args;
}

}  // namespace corvane
