#include "platform/startup.h"

#include <algorithm>
#include <memory>

#include "bytes/shift_jis.h"
#include "platform/directory_search.h"
#include "platform/path_rules.h"

namespace corvane {
namespace {

// Returns the value of the character at `i` and advances `i` past it.
unsigned dos_char_at(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (is_shift_jis_lead(lead) && i < s.size())
    return lead * 256U + static_cast<unsigned char>(s[i++]);
  return lead;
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

std::vector<std::string> split_command_line(std::string_view command_line) {
  std::vector<std::string> words;
  bool in_word = false;
  bool quoted = false;
  for (const char c : command_line) {
    if (!quoted && (c == ' ' || c == '\t')) {
      in_word = false;
      continue;
    }
    if (!in_word) words.emplace_back();
    in_word = true;
    if (c == '"') quoted = !quoted;
    words.back().push_back(c);
  }
  return words;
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
    const std::string dir_part = arg.substr(0, directory_part_length(arg));
    const std::string_view pattern = std::string_view(arg).substr(dir_part.size());
    Result<std::vector<std::string>> matches = platform_detail::find_matches(dir_part, pattern);
    // A directory that can't be read matches nothing, as an empty one.
    if (!matches || matches->empty()) {
      args.push_back(std::move(arg));
      continue;
    }
    std::vector<std::string>& found = *matches;
    std::sort(found.begin(), found.end(), [&](const std::string& x, const std::string& y) {
      return dos_name_less(std::string_view(x).substr(dir_part.size()),
                           std::string_view(y).substr(dir_part.size()));
    });
    for (std::string& name : found) args.push_back(std::move(name));
  }
  return args;
}

}  // namespace corvane
