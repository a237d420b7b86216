// The walk that prints a run of roots and their descendants, shared by the printer that
// writes straight into the sinks and the one that records roots' trees on other threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"
#include "corvane/tree/prefix.h"
#include "texts/glyphs.h"
#include "texts/tree_marks.h"

namespace corvane {

// The buffers of one descent, each with an entry per depth below `nest`. A tree's lines
// depend only on the graph: every entry is set on the way down before it is read, so the
// buffers may go from one root to any other.
struct WorkBuffers {
  // Returns the buffers for `nest` levels; throws std::bad_alloc when they can't be allocated.
  WorkBuffers(const TreeGlyphs& glyphs, int nest)
      : prefix(glyphs, nest),
        path_names(static_cast<std::size_t>(std::max(nest, 0))),
        resume_at(static_cast<std::size_t>(std::max(nest, 0))) {}

  PrefixColumns prefix;                      // the sibling flags and the columns they draw
  std::vector<std::string_view> path_names;  // entry d: the name on the path at depth d
  std::vector<const NameNode*> resume_at;    // entry d: the node at depth d to print next
};

// Returns true when `name` is among the first `depth` names of `path_names`.
inline bool on_path(std::string_view name, const std::vector<std::string_view>& path_names,
                    int depth) {
  const auto end = path_names.begin() + depth;
  return std::find(path_names.begin(), end, name) != end;
}

// Writes `mark` and the line end to `out`.
template <typename Out>
void end_line(Out& out, std::string_view mark) {
  out.write(mark);
  out.write("\n");
}

// Prints to `out` (a ByteSink, or anything with its write()) every node of the list from `list` up
// to (not including) `end` at depth 0, with all their descendants, and calls `cut()` for each list
// cut at the limit; `nest` must be 2 or more. The descent keeps its own stack of resume points, one
// per level, instead of recursing, and prints exactly what a descent recursing once per level
// would: a list at depth `nest` - 1 or deeper is cut before any of it is looked at. Throws only
// what `out` and `cut` throw.
template <typename Out, typename Cut>
void print_roots(const NameNode* list, const NameNode* end, int nest, WorkBuffers& work, Out& out,
                 Cut&& cut) {
  int depth = 0;
  const NameNode* node = list;
  for (;;) {
    if (depth == 0 && (node == end || node == nullptr)) return;
    if (node == nullptr) {
      --depth;
      node = work.resume_at[static_cast<std::size_t>(depth)];
      continue;
    }
    const NameNode* const following = node->next;
    work.prefix.set_sibling_flag(depth, following != nullptr);
    work.prefix.print_prefix(depth, out);
    out.write(node->name);
    if (node->children == MARK) {
      end_line(out, tree_marks::kUndefined);
    } else if (node->children == nullptr) {
      end_line(out, tree_marks::kFunction);
    } else if (on_path(node->name, work.path_names, depth)) {
      end_line(out, tree_marks::kFunction);
      work.prefix.set_sibling_flag(depth + 1, false);
      work.prefix.print_prefix(depth + 1, out);
      end_line(out, tree_marks::kRecursion);
    } else {
      end_line(out, tree_marks::kFunction);
      work.path_names[static_cast<std::size_t>(depth)] = node->name;
      if (depth + 2 >= nest) {
        cut();  // the callees' list is cut
      } else {
        work.resume_at[static_cast<std::size_t>(depth)] = following;
        ++depth;
        node = node->children;
        continue;
      }
    }
    node = following;
  }
}

}  // namespace corvane
