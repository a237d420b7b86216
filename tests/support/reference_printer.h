// Test helper: the tree printer written the plain way, one recursive call per level, as the
// measure of the product's printer, which keeps its own stack instead. Safe only at the
// small depths of the tests and the fuzzer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"
#include "texts/glyphs.h"

namespace corvane::reference {

class RecursivePrinter {
 public:
  // A printer that descends to depth `nest` - 2 and draws with `glyphs`, and stops once it
  // has written `line_budget` lines.
  RecursivePrinter(int nest, const TreeGlyphs& glyphs,
                   std::size_t line_budget = std::numeric_limits<std::size_t>::max())
      : nest_(nest),
        glyphs_(glyphs),
        line_budget_(line_budget),
        flags_(static_cast<std::size_t>(std::max(nest, 0)) + 1),
        path_(static_cast<std::size_t>(std::max(nest, 0)) + 1) {}

  // Appends the forest of the list at `first` to `out` and each "nest too deep" to `err`
  // (which may be the same string, to show the order of the two). Returns false when the
  // forest has more lines than the budget; `out` then holds only its first lines.
  bool print(const NameNode* first, std::string& out, std::string& err) {
    out_ = &out;
    err_ = &err;
    lines_ = 0;
    return subtree(first, 0);
  }

 private:
  static std::size_t at(int depth) { return static_cast<std::size_t>(depth); }

  // Starts a line: false when it would be one past the budget.
  bool line() { return ++lines_ <= line_budget_; }

  void prefix(int depth) {
    if (depth <= 0) return;
    for (int c = 1; c < depth; ++c) *out_ += flags_[at(c)] ? glyphs_.pipe : glyphs_.gap;
    *out_ += flags_[at(depth)] ? glyphs_.tee : glyphs_.elbow;
  }

  bool subtree(const NameNode* list, int depth) {
    if (depth >= nest_ - 1) {
      *err_ += "nest too deep\n";
      return true;
    }
    for (const NameNode* node = list; node != nullptr; node = node->next) {
      if (!line()) return false;
      flags_[at(depth)] = node->next != nullptr;
      prefix(depth);
      *out_ += node->name;
      if (node->children == MARK) {
        *out_ += "(*)\n";
        continue;
      }
      *out_ += "()\n";
      if (node->children == nullptr) continue;
      const auto path_end = path_.begin() + depth;
      if (std::find(path_.begin(), path_end, node->name) != path_end) {
        if (!line()) return false;
        flags_[at(depth + 1)] = false;
        prefix(depth + 1);
        *out_ += "(recursion)\n";
      } else {
        path_[at(depth)] = node->name;
        if (!subtree(node->children, depth + 1)) return false;
      }
    }
    return true;
  }

  int nest_;
  const TreeGlyphs& glyphs_;
  std::size_t line_budget_;
  std::vector<bool> flags_;             // entry d: the node at depth d has a following sibling
  std::vector<std::string_view> path_;  // entry d: the name on the path at depth d
  std::string* out_ = nullptr;
  std::string* err_ = nullptr;
  std::size_t lines_ = 0;
};

}  // namespace corvane::reference
