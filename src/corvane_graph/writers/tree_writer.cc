#include "corvane_graph/writers/tree_writer.h"

#include <string>
#include <vector>

#include "texts/tree_marks.h"

namespace corvane {
namespace {

// The node lists of the walk: a function's callees (or callers), or the callers of an
// undefined name at the start of a callers tree.
struct Owner {
  std::uint32_t id = 0;
  bool undefined = false;
};

struct Child {
  NameId name = 0;
  FunctionId target = kNoId;
};

class TreeWalk {
 public:
  TreeWalk(const CallGraph& graph, const TreeOptions& options, ByteSink& out)
      : graph_(graph),
        options_(options),
        out_(out),
        expanded_line_(graph.functions.size(), 0),
        on_path_(graph.functions.size(), 0),
        defined_again_(graph.names.size(), 0) {
    for (const DuplicateName& d : graph.duplicates) defined_again_[d.name] = 1;
  }

  void start(Owner root);

 private:
  struct Frame {
    Owner owner;
    std::uint32_t next = 0;
    std::uint32_t count = 0;
  };

  [[nodiscard]] std::uint32_t count(Owner o) const {
    if (o.undefined) return static_cast<std::uint32_t>(graph_.callers_of_undefined(o.id).size());
    if (options_.callers) return static_cast<std::uint32_t>(graph_.callers_of(o.id).size());
    return static_cast<std::uint32_t>(graph_.calls_of(o.id).size());
  }
  [[nodiscard]] Child child(Owner o, std::uint32_t i) const {
    if (o.undefined || options_.callers) {
      const FunctionId f =
          o.undefined ? graph_.callers_of_undefined(o.id)[i] : graph_.callers_of(o.id)[i];
      return {graph_.functions[f].name, f};
    }
    const Callee& c = graph_.calls_of(o.id)[i];
    return {c.name, c.target};
  }

  void prefix(std::size_t depth);
  void end_line() {
    out_.put('\n');
    ++line_;
  }
  // Writes the node line of `name` at `depth` and, when it is to be expanded, pushes its
  // list onto the stack.
  void node(std::size_t depth, NameId name, FunctionId target, bool undefined_root);

  const CallGraph& graph_;
  const TreeOptions& options_;
  ByteSink& out_;
  std::vector<std::uint64_t> expanded_line_;  // by function: its output line, or 0
  std::vector<char> on_path_;                 // by function: being expanded above
  std::vector<char> defined_again_;           // by name: defined more than once
  std::vector<char> has_sibling_;             // by depth
  std::vector<Frame> stack_;
  std::uint64_t line_ = 0;  // lines written so far
};

void TreeWalk::prefix(std::size_t depth) {
  const TreeGlyphs& g = *options_.glyphs;
  for (std::size_t c = 1; c < depth; ++c) out_.write(has_sibling_[c] != 0 ? g.pipe : g.gap);
  if (depth > 0) out_.write(has_sibling_[depth] != 0 ? g.tee : g.elbow);
}

void TreeWalk::node(std::size_t depth, NameId name, FunctionId target, bool undefined_root) {
  prefix(depth);
  out_.write(graph_.names[name]);
  if (undefined_root || target == kNoId) {
    out_.write(tree_marks::kUndefined);
    const std::uint32_t callers = undefined_root ? count({target, true}) : 0;
    if (callers > 0 && options_.depth == 0) out_.write(" [...]");
    end_line();
    if (callers > 0 && options_.depth != 0) stack_.push_back({Owner{target, true}, 0, callers});
    return;
  }
  out_.write(tree_marks::kFunction);
  if (defined_again_[name] != 0 || options_.locations) {
    // Which of the definitions this is: its file and line.
    const Function& fn = graph_.functions[target];
    out_.write(" <");
    out_.write(graph_.files[fn.file].path);
    out_.put(':');
    out_.write(std::to_string(fn.line));
    out_.put('>');
  }
  const Owner owner{target, false};
  const std::uint32_t n = count(owner);
  if (n == 0) {
    end_line();
    return;
  }
  if (on_path_[target] != 0) {
    end_line();
    if (has_sibling_.size() <= depth + 1) has_sibling_.resize(depth + 2, 0);
    has_sibling_[depth + 1] = 0;
    prefix(depth + 1);
    out_.write(tree_marks::kRecursion);
    end_line();
    return;
  }
  if (expanded_line_[target] != 0) {
    out_.write(" [see ");
    out_.write(std::to_string(expanded_line_[target]));
    out_.put(']');
    end_line();
    return;
  }
  if (options_.depth != kNoId && depth >= options_.depth) {
    out_.write(" [...]");
    end_line();
    return;
  }
  end_line();
  expanded_line_[target] = line_;
  on_path_[target] = 1;
  stack_.push_back({owner, 0, n});
}

void TreeWalk::start(Owner root) {
  if (has_sibling_.empty()) has_sibling_.resize(2, 0);
  has_sibling_[0] = 0;
  const NameId name =
      root.undefined ? graph_.undefined[root.id].name : graph_.functions[root.id].name;
  node(0, name, root.id, root.undefined);
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.next == top.count) {
      if (!top.owner.undefined) on_path_[top.owner.id] = 0;
      stack_.pop_back();
      continue;
    }
    const std::size_t depth = stack_.size();
    const Child c = child(top.owner, top.next);
    ++top.next;
    if (has_sibling_.size() <= depth + 1) has_sibling_.resize(depth + 2, 0);
    has_sibling_[depth] = top.next < top.count ? 1 : 0;
    node(depth, c.name, c.target, false);  // may grow the stack: `top` is not used after
  }
}

}  // namespace

void write_tree(const CallGraph& graph, std::span<const FunctionId> starts,
                const TreeOptions& options, ByteSink& out) {
  TreeWalk walk(graph, options, out);
  for (const FunctionId f : starts) walk.start({f, false});
}

void write_undefined_callers_tree(const CallGraph& graph, UndefinedId name,
                                  const TreeOptions& options, ByteSink& out) {
  TreeOptions callers = options;
  callers.callers = true;
  TreeWalk walk(graph, callers, out);
  walk.start({name, true});
}

}  // namespace corvane
