#include "tree/printer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "driver/messages.h"
#include "tree/prefix.h"

namespace corvane {
namespace {

using messages::kNestTooDeep;

// The buffers of one print_forest call, each with an entry per depth below `nest`.
struct WorkBuffers {
  WorkBuffers(const TreeGlyphs& glyphs, int nest)
      : prefix(glyphs, nest),
        path_names(static_cast<std::size_t>(std::max(nest, 0))),
        resume_at(static_cast<std::size_t>(std::max(nest, 0))) {}

  PrefixColumns prefix;                      // the sibling flags and the columns they draw
  std::vector<std::string_view> path_names;  // entry d: the name on the path at depth d
  std::vector<const NameNode*> resume_at;    // entry d: the node at depth d to print next
};

// Returns true when `name` is among the first `depth` names of `path_names`.
bool on_path(std::string_view name, const std::vector<std::string_view>& path_names, int depth) {
  const auto end = path_names.begin() + depth;
  return std::find(path_names.begin(), end, name) != end;
}

// Prints every node of `list` at depth 0 and all their descendants. The descent keeps its
// own stack of resume points, one per level, instead of recursing, and prints exactly what
// a descent recursing once per level would: a list at depth `nest` - 1 or deeper is cut
// with one message before any of it is looked at. Returns 0, or -1 when even depth 0 is cut.
void print_subtree(const NameNode* list, int nest, WorkBuffers& work, ByteSink& out,
                   ByteSink& err) {
  if (nest <= 1) {  // depth 0 already lies at the limit
    err.write(kNestTooDeep);
    return;
  }
  int depth = 0;
  const NameNode* node = list;
  for (;;) {
    if (node == nullptr) {
      if (depth == 0) return;
      --depth;
      node = work.resume_at[static_cast<std::size_t>(depth)];
      continue;
    }
    const NameNode* const following = node->next;
    work.prefix.set_sibling_flag(depth, following != nullptr);
    work.prefix.print_prefix(depth, out);
    out.write(node->name);
    if (node->children == MARK) {
      out.write(messages::kUndefinedCall);
    } else if (node->children == nullptr) {
      out.write(messages::kFunction);
    } else if (on_path(node->name, work.path_names, depth)) {
      out.write(messages::kFunction);
      work.prefix.set_sibling_flag(depth + 1, false);
      work.prefix.print_prefix(depth + 1, out);
      out.write(messages::kRecursion);
    } else {
      out.write(messages::kFunction);
      work.path_names[static_cast<std::size_t>(depth)] = node->name;
      if (depth + 2 >= nest) {
        err.write(kNestTooDeep);  // the callees' list is cut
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

}  // namespace

void print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, ByteSink& out,
                  ByteSink& err) {
  std::unique_ptr<WorkBuffers> work;
  try {
    work = std::make_unique<WorkBuffers>(glyphs, nest);
  } catch (const std::bad_alloc&) {
    messages::say(err, messages::kNoMemory);
    return;
  }
  // A deep forest can be cut hundreds of thousands of times: the messages are collected in
  // the sink's buffer and handed on together, in their order, when the forest is done.
  print_subtree(first, nest, *work, out, err);
  err.flush();
}

}  // namespace corvane
