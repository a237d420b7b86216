// The called names a run leaves out (--ignore, --ignore-from): names as they stand and shell
// patterns, matched against the bytes of a name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "corvane_graph/model/name_table.h"

namespace corvane {

class NameFilter {
 public:
  // Adds `entry`: a shell pattern when it holds '*', '?' or '[', else a name to match whole.
  void add(std::string entry);

  // Returns true when nothing was added.
  [[nodiscard]] bool empty() const { return names_.empty() && patterns_.empty(); }

  // Returns true when `name` is one of the names or matches one of the patterns.
  [[nodiscard]] bool matches(std::string_view name) const;

  // Returns matches(text) for the name `id` whose bytes are `text`, remembered by number:
  // each name is matched once however often it is called.
  [[nodiscard]] bool drops(NameId id, std::string_view text);

 private:
  std::unordered_set<std::string> names_;
  std::vector<std::string> patterns_;
  std::vector<char> known_;  // by name: 0 not yet matched, 1 kept, 2 dropped
};

// Returns true when all of `text` matches the shell pattern `pattern`: '*' any run of
// bytes, '?' any one byte, '[...]' one byte of a set ('!' or '^' first: not of it; 'a-z' a
// range), '\' takes the next byte as it stands.
[[nodiscard]] bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace corvane
