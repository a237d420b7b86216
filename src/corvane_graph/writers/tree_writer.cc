#include "corvane_graph/writers/tree_writer.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "corvane_graph/writers/call_facts.h"
#include "corvane_graph/writers/child_limit.h"
#include "corvane_graph/writers/macro_insides.h"
#include "corvane_graph/writers/visible_text.h"
#include "texts/tree_marks.h"

namespace corvane {
namespace {

// The node lists of the walk: a function's callees (or callers), or the callers of an
// undefined name at the start of a callers tree.
struct Owner {
  std::uint32_t id = 0;
  bool undefined = false;
  bool macro = false;  // the macro of TreeOptions::macro, whose children are its users
};

// Takes the bytes of a walk whose lines are counted, not kept.
class DiscardSink final : public ByteSink {
 public:
  DiscardSink() : ByteSink(4096) {}

 protected:
  bool drain(std::span<const char>) override { return true; }
};

struct Child {
  NameId name = 0;
  FunctionId target = kNoId;
  std::uint32_t call = kNoId;  // the call it stands for, an index in CallGraph::callees
};
constexpr FunctionId kMore = kNoId - 1;

// The deepest level whose line is indented by its depth; deeper lines are indented as deep
// as this one, so that no line of the tree is longer than some 600 bytes of glyphs.
constexpr std::size_t kDeepestIndent = 100;

// Returns the users of the macro of `options` that its callers tree draws: all, or with a
// limit the first `max_children` of those making the most of its calls.
std::vector<FunctionId> drawn_users(const TreeOptions& options) {
  if (options.macro == nullptr) return {};
  const MacroUses& m = *options.macro;
  std::vector<std::size_t> order(m.users.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (options.max_children != kNoId) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return m.calls[a] > m.calls[b]; });
    if (order.size() > options.max_children) order.resize(options.max_children);
  }
  std::vector<FunctionId> users;
  users.reserve(order.size());
  for (const std::size_t i : order) users.push_back(m.users[i]);
  return users;
}

class TreeWalk {
 public:
  // `planned` holds, by function, the output line of its expansion as an earlier walk of
  // the same starts found it, or is empty; `levels` is what shallowest_levels returns.
  TreeWalk(const CallGraph& graph, const TreeOptions& options, const ChildLimit* limit,
           const call_facts::DirectCalls& direct, ByteSink& out,
           const std::vector<std::uint32_t>& levels, const std::vector<std::uint64_t>& planned)
      : graph_(graph),
        options_(options),
        limit_(limit),
        macro_users_(drawn_users(options)),
        direct_(direct),
        out_(out),
        levels_(levels),
        planned_line_(planned),
        expanded_line_(graph.functions.size(), 0),
        on_path_(graph.functions.size(), 0),
        defined_again_(graph.names.size(), 0) {
    for (const DuplicateName& d : graph.duplicates) defined_again_[d.name] = 1;
  }

  void start(Owner root);
  // Counts `n` lines written before the walk's own, for the numbers of [see N].
  void skip_lines(std::uint64_t n) { line_ += n; }
  // Returns, by function, the output line of its expansion, or 0.
  [[nodiscard]] const std::vector<std::uint64_t>& expanded_lines() const { return expanded_line_; }

 private:
  struct Frame {
    Owner owner;
    std::uint32_t next = 0;
    std::uint32_t count = 0;
  };

  [[nodiscard]] std::uint32_t macro_left_out() const {
    return static_cast<std::uint32_t>(options_.macro->users.size() - macro_users_.size());
  }

  // The children of `o`; with a limit, the kept ones and then one for those left out.
  [[nodiscard]] std::span<const KeptChild> kept(Owner o) const {
    return o.undefined ? limit_->kept_of_undefined(o.id) : limit_->kept(o.id);
  }
  [[nodiscard]] std::uint32_t left_out(Owner o) const {
    if (o.macro) return macro_left_out();
    return o.undefined ? limit_->left_out_of_undefined(o.id) : limit_->left_out(o.id);
  }
  [[nodiscard]] std::uint32_t count(Owner o) const {
    if (o.macro) {
      return static_cast<std::uint32_t>(macro_users_.size()) + (macro_left_out() > 0 ? 1 : 0);
    }
    if (limit_ != nullptr) {
      return static_cast<std::uint32_t>(kept(o).size()) + (left_out(o) > 0 ? 1 : 0);
    }
    if (o.undefined) return static_cast<std::uint32_t>(graph_.callers_of_undefined(o.id).size());
    if (options_.callers) return static_cast<std::uint32_t>(graph_.callers_of(o.id).size());
    return direct_.count(o.id);
  }
  // Returns child `i` of `o`; a target of kMore stands for the children left out.
  [[nodiscard]] Child child(Owner o, std::uint32_t i) const {
    if (o.macro) {
      if (i >= macro_users_.size()) return Child{0, kMore};
      const FunctionId f = macro_users_[i];
      return {graph_.functions[f].name, f, kNoId};
    }
    if (limit_ != nullptr) {
      const std::span<const KeptChild> k = kept(o);
      return i < k.size() ? Child{k[i].name, k[i].target, k[i].call} : Child{0, kMore};
    }
    if (o.undefined || options_.callers) {
      const FunctionId f =
          o.undefined ? graph_.callers_of_undefined(o.id)[i] : graph_.callers_of(o.id)[i];
      return {graph_.functions[f].name, f, call_of(f, o)};
    }
    const std::uint32_t k = direct_.index(o.id, i);
    return {graph_.callees[k].name, graph_.callees[k].target, k};
  }
  // Returns the direct call in the body of `caller` that leads to `o`, or kNoId (also when
  // nothing would use it: the graph records no macros of calls and no lines are shown).
  [[nodiscard]] std::uint32_t call_of(FunctionId caller, Owner o) const {
    // Its uses are the macro of the call and, with locations, the lines of the calls.
    if (graph_.call_via.empty() && !(options_.callers && options_.locations)) return kNoId;
    for (std::uint32_t i = 0; i < direct_.count(caller); ++i) {
      const Callee& c = direct_.at(caller, i);
      if (o.undefined ? c.target == kNoId && c.undefined == o.id : c.target == o.id) {
        return direct_.index(caller, i);
      }
    }
    return kNoId;
  }
  // Writes " [via M]" when every call that `call` stands for was made by a macro.
  void via_mark(std::uint32_t call);
  // Writes " <PATH:LINE,LINE...>": where `caller` makes the calls that `call` stands for.
  void call_place(FunctionId caller, std::uint32_t call) {
    out_.write(" <");
    write_visible(out_, graph_.files[graph_.functions[caller].file].path);
    char separator = ':';
    std::uint32_t last = 0;
    for (const std::uint32_t line : graph_.lines_of(graph_.callees[call])) {
      if (line == last) continue;  // two calls on one line
      out_.put(separator);
      out_.write(std::to_string(line));
      separator = ',';
      last = line;
    }
    out_.put('>');
  }
  // Writes " <PATH:LINE,LINE...>": where `user` makes the calls of the macro of `options`.
  void macro_place(FunctionId user) {
    out_.write(" <");
    write_visible(out_, graph_.files[graph_.functions[user].file].path);
    std::vector<std::uint32_t> lines;
    for (const Callee& c : graph_.calls_of(user)) {
      const std::span<const NameId> vias = graph_.vias_of(c);
      const std::span<const std::uint32_t> at = graph_.lines_of(c);
      for (std::size_t i = 0; i < vias.size(); ++i) {
        if (vias[i] == options_.macro->name) lines.push_back(at[i]);
      }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    char separator = ':';
    for (const std::uint32_t line : lines) {
      out_.put(separator);
      out_.write(std::to_string(line));
      separator = ',';
    }
    out_.put('>');
  }
  // Writes "PATH:LINE>", the end of a place mark: `file`'s path and `line`.
  void place(FileId file, std::uint32_t line) {
    write_visible(out_, graph_.files[file].path);
    out_.put(':');
    out_.write(std::to_string(line));
    out_.put('>');
  }

  void prefix(std::size_t depth);
  void end_line() {
    out_.put('\n');
    ++line_;
  }
  // Writes the node line of `name` at `depth` and, when it is to be expanded, pushes its
  // list onto the stack.
  void node(std::size_t depth, Child child, bool undefined_root);
  // Writes the line of the macro at the start of its callers tree and pushes its users.
  void macro_node();

  const CallGraph& graph_;
  const TreeOptions& options_;
  const ChildLimit* limit_;              // null: every child drawn
  std::vector<FunctionId> macro_users_;  // the users of options_.macro drawn
  const call_facts::DirectCalls& direct_;
  ByteSink& out_;
  const std::vector<std::uint32_t>& levels_;        // by function: where it is expanded
  const std::vector<std::uint64_t>& planned_line_;  // by function: its expansion's line
  std::vector<std::uint64_t> expanded_line_;        // by function: its output line, or 0
  std::vector<char> on_path_;                       // by function: being expanded above
  std::vector<char> defined_again_;                 // by name: defined more than once
  std::vector<char> has_sibling_;                   // by depth
  std::vector<Frame> stack_;
  std::uint64_t line_ = 0;  // lines written so far
};

void TreeWalk::prefix(std::size_t depth) {
  const TreeGlyphs& g = *options_.glyphs;
  // Past kDeepestIndent the columns between stay out, so that a line's length does not grow
  // with its depth: the line says its depth instead.
  const std::size_t columns = std::min(depth, kDeepestIndent);
  for (std::size_t c = 1; c < columns; ++c) out_.write(has_sibling_[c] != 0 ? g.pipe : g.gap);
  if (depth > 0) out_.write(has_sibling_[depth] != 0 ? g.tee : g.elbow);
  if (depth > kDeepestIndent) {
    out_.write("[depth ");
    out_.write(std::to_string(depth));
    out_.write("] ");
  }
}

void TreeWalk::via_mark(std::uint32_t call) {
  if (call == kNoId) return;
  const std::vector<NameId> macros = call_facts::every_via(graph_, graph_.callees[call]);
  if (macros.empty()) return;
  out_.write(" [via ");
  for (std::size_t i = 0; i < macros.size(); ++i) {
    if (i > 0) out_.write(", ");
    write_visible(out_, graph_.names[macros[i]]);
  }
  out_.put(']');
}

void TreeWalk::node(std::size_t depth, Child child, bool undefined_root) {
  const NameId name = child.name;
  const FunctionId target = child.target;
  prefix(depth);
  write_visible(out_, graph_.names[name]);
  if (undefined_root || target == kNoId) {
    // A macro left as written is no undefined function: its place is shown instead.
    const UndefinedId u = undefined_root        ? target
                          : child.call != kNoId ? graph_.callees[child.call].undefined
                                                : kNoId;
    const std::uint32_t macro =
        u != kNoId && u < graph_.undefined.size() ? graph_.undefined[u].macro : kNoId;
    if (macro != kNoId) {
      const MacroInfo& m = graph_.macros[macro];
      out_.write("() <macro ");
      place(m.file, m.line);
    } else {
      out_.write(tree_marks::kUndefined);
    }
    via_mark(child.call);
    const std::uint32_t callers = undefined_root ? count({target, true}) : 0;
    if (callers > 0 && options_.depth == 0) out_.write(" [...]");
    end_line();
    if (callers > 0 && options_.depth != 0) stack_.push_back({Owner{target, true}, 0, callers});
    return;
  }
  out_.write(tree_marks::kFunction);
  if (options_.callers && options_.locations && child.call != kNoId) {
    // A caller is shown where it makes the calls, which tells its definition too.
    call_place(target, child.call);
  } else if (options_.callers && options_.locations && !stack_.empty() &&
             stack_.back().owner.macro) {
    // A user of the macro is shown where it uses it.
    macro_place(target);
  } else if (defined_again_[name] != 0 || options_.locations) {
    // Which of the definitions this is: its file and line.
    const Function& fn = graph_.functions[target];
    out_.write(" <");
    place(fn.file, fn.line);
  }
  via_mark(child.call);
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
  // With a depth, a function is expanded at the first place it stands at its shallowest
  // level, where the most of what it calls is within reach; everywhere else it points
  // there, to a later line too.
  const bool here = levels_.empty() || levels_[target] == depth;
  if (expanded_line_[target] != 0 || (!here && levels_[target] < options_.depth)) {
    out_.write(" [see ");
    const std::uint64_t at = expanded_line_[target] != 0 ? expanded_line_[target]
                             : planned_line_.empty()     ? 0
                                                         : planned_line_[target];
    out_.write(std::to_string(at));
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

void TreeWalk::macro_node() {
  const MacroUses& m = *options_.macro;
  write_visible(out_, graph_.names[m.name]);
  if (m.definitions.empty()) {
    out_.write("()");
  } else {
    const MacroInfo& info = graph_.macros[m.definitions.front()];
    out_.write("() <macro ");
    place(info.file, info.line);
  }
  const std::uint32_t n = count(Owner{0, false, true});
  if (n > 0 && options_.depth == 0) out_.write(" [...]");
  end_line();
  if (n > 0 && options_.depth != 0) stack_.push_back({Owner{0, false, true}, 0, n});
}

void TreeWalk::start(Owner root) {
  if (has_sibling_.empty()) has_sibling_.resize(2, 0);
  has_sibling_[0] = 0;
  if (root.macro) {
    macro_node();
  } else {
    const NameId name =
        root.undefined ? graph_.undefined[root.id].name : graph_.functions[root.id].name;
    node(0, Child{name, root.id}, root.undefined);
  }
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.next == top.count) {
      if (!top.owner.undefined && !top.owner.macro) on_path_[top.owner.id] = 0;
      stack_.pop_back();
      continue;
    }
    const std::size_t depth = stack_.size();
    const Child c = child(top.owner, top.next);
    ++top.next;
    if (has_sibling_.size() <= depth + 1) has_sibling_.resize(depth + 2, 0);
    has_sibling_[depth] = top.next < top.count ? 1 : 0;
    if (c.target == kMore) {
      prefix(depth);
      out_.write("(+" + std::to_string(left_out(top.owner)) + " more)");
      end_line();
      continue;
    }
    node(depth, c, false);  // may grow the stack: `top` is not used after
  }
}

// Returns, by function, its fewest calls from a start (breadth first over the calls the
// tree follows, up to `options.depth`), or kNoId where it is out of reach; empty without a
// depth, when each function is expanded where it first comes.
std::vector<std::uint32_t> shallowest_levels(const CallGraph& graph, std::span<const Owner> starts,
                                             const TreeOptions& options, const ChildLimit* limit,
                                             const call_facts::DirectCalls& direct) {
  std::vector<std::uint32_t> level;
  if (options.depth == kNoId) return level;
  level.assign(graph.functions.size(), kNoId);
  std::deque<FunctionId> queue;
  const auto reach = [&](FunctionId f, std::uint32_t d) {
    if (f == kNoId || level[f] != kNoId || d > options.depth) return;
    level[f] = d;
    queue.push_back(f);
  };
  for (const Owner& o : starts) {
    if (o.macro) {
      if (options.depth == 0) continue;
      for (const FunctionId f : drawn_users(options)) reach(f, 1);
    } else if (!o.undefined) {
      reach(o.id, 0);
    } else if (options.depth > 0 && limit != nullptr) {
      for (const KeptChild& k : limit->kept_of_undefined(o.id)) reach(k.target, 1);
    } else if (options.depth > 0) {
      for (const FunctionId f : graph.callers_of_undefined(o.id)) reach(f, 1);
    }
  }
  while (!queue.empty()) {
    const FunctionId f = queue.front();
    queue.pop_front();
    const std::uint32_t d = level[f] + 1;
    if (limit != nullptr) {
      for (const KeptChild& k : limit->kept(f)) reach(k.target, d);
    } else if (options.callers) {
      for (const FunctionId c : graph.callers_of(f)) reach(c, d);
    } else {
      for (std::uint32_t i = 0; i < direct.count(f); ++i) reach(direct.at(f, i).target, d);
    }
  }
  return level;
}

// Writes the trees of `starts`, after `lines_before` lines already written to `out`.
void walk_all(const CallGraph& graph, std::span<const Owner> starts, const TreeOptions& options,
              ByteSink& out, std::uint64_t lines_before) {
  std::vector<char> folded;
  if (!options.callers && !options.macro_insides) folded = MacroInsides(graph).folded_calls();
  std::optional<ChildLimit> limit;
  if (options.max_children != kNoId) {
    limit.emplace(graph, options.max_children, options.callers, folded);
  }
  const ChildLimit* const kept = limit ? &*limit : nullptr;
  const call_facts::DirectCalls direct(graph, folded);
  const std::vector<std::uint32_t> levels = shallowest_levels(graph, starts, options, kept, direct);
  std::vector<std::uint64_t> planned;
  if (!levels.empty()) {
    // A first walk into nothing finds the line of every expansion, for the pointers that
    // come before it.
    DiscardSink nowhere;
    TreeWalk plan(graph, options, kept, direct, nowhere, levels, planned);
    plan.skip_lines(lines_before);
    for (const Owner& o : starts) plan.start(o);
    planned = plan.expanded_lines();
  }
  TreeWalk walk(graph, options, kept, direct, out, levels, planned);
  walk.skip_lines(lines_before);
  for (const Owner& o : starts) walk.start(o);
}

// Writes the line that leads a callers tree: "N callers of NAME", with "(K definitions,
// the most called first)" when the name has several.
void callers_summary(std::size_t callers, std::string_view name, std::size_t definitions,
                     ByteSink& out) {
  out.write(std::to_string(callers));
  out.write(callers == 1 ? " caller of " : " callers of ");
  write_visible(out, name);
  if (definitions > 1) {
    out.write(" (" + std::to_string(definitions) + " definitions, the most called first)");
  }
  out.put('\n');
}

// Writes the line that says what the macro `m` is: "NAME is a macro (PATH:LINE, ...)
// expanding to F, G", or with `also` "NAME is also a macro (...) expanding to F, used in N
// functions". At most `max_definitions` places are named, the rest counted.
void macro_line(const CallGraph& graph, const MacroUses& m, bool also,
                std::uint32_t max_definitions, ByteSink& out) {
  // Writes " (FILE:LINE, ..., +N more)" of the `count` places `place(i)` gives.
  const auto places = [&](std::size_t count, const auto& place) {
    out.write(" (");
    const std::size_t shown = std::min<std::size_t>(count, max_definitions);
    for (std::size_t i = 0; i < shown; ++i) {
      if (i > 0) out.write(", ");
      const auto [file, line] = place(i);
      write_visible(out, graph.files[file].path);
      out.put(':');
      out.write(std::to_string(line));
    }
    if (shown < count) out.write(", +" + std::to_string(count - shown) + " more");
    out.put(')');
  };
  write_visible(out, graph.names[m.name]);
  out.write(also ? " is also a macro" : " is a macro");
  if (!m.definitions.empty()) {
    places(m.definitions.size(), [&](std::size_t i) {
      const MacroInfo& info = graph.macros[m.definitions[i]];
      return std::pair{info.file, info.line};
    });
  }
  if (!m.targets.empty() || !m.undefined.empty()) {
    out.write(" expanding to ");
    bool first = true;
    const auto name = [&](NameId n) {
      if (!first) out.write(", ");
      first = false;
      write_visible(out, graph.names[n]);
    };
    for (const FunctionId f : m.targets) name(graph.functions[f].name);
    for (const UndefinedId u : m.undefined) name(graph.undefined[u].name);
  }
  if (also) {
    const std::size_t n = m.users.size();
    out.write(", used in " + std::to_string(n) + (n == 1 ? " function" : " functions"));
  } else if (!m.functions.empty()) {
    // Fewer call the functions of the name: they are said, FILE:NAME asks for them.
    const std::size_t n = m.function_callers;
    out.write("; also a function with " + std::to_string(n) + (n == 1 ? " caller" : " callers"));
    places(m.functions.size(), [&](std::size_t i) {
      const Function& fn = graph.functions[m.functions[i]];
      return std::pair{fn.file, fn.line};
    });
  }
  out.put('\n');
}

}  // namespace

void write_tree(const CallGraph& graph, std::span<const FunctionId> starts,
                const TreeOptions& options, ByteSink& out) {
  std::vector<Owner> owners;
  owners.reserve(starts.size());
  for (const FunctionId f : starts) owners.push_back({f, false});
  std::uint64_t lines = 0;
  if (options.macro != nullptr) {
    // The macro's own tree is that of what it expands to; a function of its name is drawn
    // with the macro mentioned.
    const bool also = std::any_of(starts.begin(), starts.end(), [&](FunctionId f) {
      return graph.functions[f].name == options.macro->name;
    });
    macro_line(graph, *options.macro, also, options.max_children, out);
    lines = 1;
  }
  walk_all(graph, owners, options, out, lines);
}

void write_callers_tree(const CallGraph& graph, std::span<const FunctionId> definitions,
                        const TreeOptions& options, ByteSink& out) {
  if (definitions.empty()) return;
  TreeOptions callers = options;
  callers.callers = true;
  // The definition that most functions call leads, ties in input order; --max-children
  // keeps the first definitions as it keeps the first callers of each.
  std::vector<Owner> owners;
  owners.reserve(definitions.size());
  for (const FunctionId f : definitions) owners.push_back({f, false});
  const auto count = [&](const Owner& o) { return graph.callers_of(o.id).size(); };
  std::stable_sort(owners.begin(), owners.end(),
                   [&](const Owner& a, const Owner& b) { return count(a) > count(b); });
  std::size_t total = 0;
  for (const Owner& o : owners) total += count(o);
  std::uint64_t lines = 1;
  if (options.macro != nullptr) {
    macro_line(graph, *options.macro, true, options.max_children, out);
    lines = 2;
  }
  callers_summary(total, graph.name_of(owners.front().id), owners.size(), out);
  const std::size_t left_out =
      owners.size() > options.max_children ? owners.size() - options.max_children : 0;
  owners.resize(owners.size() - left_out);
  callers.macro = nullptr;  // mentioned; its users are not drawn
  walk_all(graph, owners, callers, out, lines);
  if (left_out > 0) {
    out.write("(+" + std::to_string(left_out) +
              (left_out == 1 ? " more definition)\n" : " more definitions)\n"));
  }
}

void write_macro_callers_tree(const CallGraph& graph, const MacroUses& uses,
                              const TreeOptions& options, ByteSink& out) {
  TreeOptions callers = options;
  callers.callers = true;
  callers.macro = &uses;
  macro_line(graph, uses, false, options.max_children, out);
  callers_summary(uses.users.size(), graph.names[uses.name], 1, out);
  const Owner root{0, false, true};
  walk_all(graph, std::span(&root, 1), callers, out, 2);
}

void write_undefined_callers_tree(const CallGraph& graph, UndefinedId name,
                                  const TreeOptions& options, ByteSink& out) {
  TreeOptions callers = options;
  callers.callers = true;
  const Owner root{name, true};
  callers_summary(graph.callers_of_undefined(name).size(), graph.names[graph.undefined[name].name],
                  1, out);
  walk_all(graph, std::span(&root, 1), callers, out, 1);
}

}  // namespace corvane
