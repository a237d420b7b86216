#include "corvane_graph/model/name_filter.h"

#include <utility>

namespace corvane {
namespace {

// Matches the set that starts after '[' at `p` against byte `c`. Returns the index after
// its ']' and whether `c` is in it; npos when the set is not closed, and '[' stands for
// itself then.
std::pair<std::size_t, bool> match_set(std::string_view pattern, std::size_t p, char c) {
  bool negated = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negated = true;
    ++p;
  }
  bool found = false;
  bool first = true;
  while (p < pattern.size() && (first || pattern[p] != ']')) {
    first = false;
    char low = pattern[p];
    if (low == '\\' && p + 1 < pattern.size()) low = pattern[++p];
    char high = low;
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      high = pattern[p + 2];
      if (high == '\\' && p + 3 < pattern.size()) high = pattern[++p + 2];
      p += 2;
    }
    const auto u = static_cast<unsigned char>(c);
    if (static_cast<unsigned char>(low) <= u && u <= static_cast<unsigned char>(high)) {
      found = true;
    }
    ++p;
  }
  if (p >= pattern.size()) return {std::string_view::npos, false};
  return {p + 1, found != negated};
}

}  // namespace

bool matches_pattern(std::string_view pattern, std::string_view text) {
  // The usual walk with one point to come back to: the last '*' and where its run ends.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        star = ++p;
        star_text = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        const auto [after, in] = match_set(pattern, p + 1, text[t]);
        if (after != std::string_view::npos) {
          if (in) {
            p = after;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        const bool escaped = c == '\\' && p + 1 < pattern.size();
        if (pattern[escaped ? p + 1 : p] == text[t]) {
          p += escaped ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    if (star == std::string_view::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void NameFilter::add(std::string entry) {
  if (entry.find_first_of("*?[") != std::string::npos) {
    patterns_.push_back(std::move(entry));
  } else {
    names_.insert(std::move(entry));
  }
}

bool NameFilter::matches(std::string_view name) const {
  if (names_.contains(std::string(name))) return true;
  for (const std::string& pattern : patterns_) {
    if (matches_pattern(pattern, name)) return true;
  }
  return false;
}

bool NameFilter::drops(NameId id, std::string_view text) {
  if (id >= known_.size()) known_.resize(id + 1024, 0);
  if (known_[id] == 0) known_[id] = matches(text) ? 2 : 1;
  return known_[id] == 2;
}

}  // namespace corvane
