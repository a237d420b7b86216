/*
 * Gathers the definitions, calls, declarations, macros and includes of each input file, then turns
 * them into one graph of flat arrays. The facts belong to the last file begun and, for calls, to
 * the definition open at that moment, so callers must report them in text order. Calls wait in
 * scratch lists until their function closes, when they are laid out grouped by callee. Finishing
 * then lists definitions by name, binds file by file, derives callers and picks the macros worth
 * keeping, each step reading what the one before left. Either way of finishing empties the builder
 * for another graph.
 */
#include "corvane_graph/model/graph_builder.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "corvane_graph/model/call_binder.h"
#include "corvane_graph/model/include_graph.h"

namespace corvane {
namespace {

// Narrows without a check: counts must stay below kNoId, which marks the absence of an index.
std::uint32_t to_u32(std::size_t n) {
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// Closing the open function first gives its calls their place before the file number moves on, so
// a missing end_file() does no harm here.
FileId GraphBuilder::begin_file(std::string path, std::uint32_t disk_lines) {
  close_function();
  GraphFile file;
  file.path = std::move(path);
  file.lines = disk_lines;
  graph_.files.push_back(std::move(file));
  return to_u32(graph_.files.size() - 1);
}

// A skipped file takes a number too, which keeps file numbers equal to input positions. `reason`
// must not be empty, since GraphFile::scanned() tells skipped files by it alone.
FileId GraphBuilder::add_skipped(std::string path, std::string reason) {
  close_function();
  GraphFile file;
  file.path = std::move(path);
  file.reason = std::move(reason);
  graph_.files.push_back(std::move(file));
  return to_u32(graph_.files.size() - 1);
}

// Needs a file already begun, as its number is taken from the last one. The callee range starts
// empty at the end of callees; close_function() sets its real end, and since one function is open
// at a time the ranges never interleave.
void GraphBuilder::add_definition(NameId name, std::uint32_t line, std::uint32_t end_line,
                                  const DefinitionFacts& facts) {
  close_function();
  Function fn;
  fn.name = name;
  fn.file = to_u32(graph_.files.size() - 1);
  fn.line = line;
  fn.end_line = end_line;
  fn.callees_begin = fn.callees_end = to_u32(graph_.callees.size());
  fn.is_static = facts.is_static;
  fn.conditional = facts.conditional;
  fn.via = facts.via;
  fn.left_out = facts.left_out;
  fn.column = facts.column;
  graph_.functions.push_back(fn);
  open_ = to_u32(graph_.functions.size() - 1);
}

void GraphBuilder::count_unowned_call() {
  if (!graph_.files.empty()) ++graph_.files.back().unowned_calls;
}

// Kept with its file number, which never decreases along the list; bind() relies on that to read
// the list in one pass.
void GraphBuilder::add_unowned_reference(NameId name) {
  if (graph_.files.empty()) return;
  unowned_references_.push_back({to_u32(graph_.files.size() - 1), name});
}

void GraphBuilder::add_declaration(NameId name) {
  if (graph_.files.empty()) return;
  declarations_.push_back({to_u32(graph_.files.size() - 1), name});
}

void GraphBuilder::add_macro(std::string_view name, std::size_t hash, std::uint32_t line,
                             bool function_like) {
  if (graph_.files.empty()) return;
  macro_definitions_.push_back(
      {macro_names_.intern(name, hash), to_u32(graph_.files.size() - 1), line, function_like});
}

// The list is indexed by file, so earlier files that recorded nothing get empty entries. A second
// call for the same file replaces the first.
void GraphBuilder::add_includes(std::vector<IncludeDirective> includes) {
  if (graph_.files.empty()) return;
  includes_.resize(graph_.files.size());
  includes_.back() = std::move(includes);
}

void GraphBuilder::add_call(NameId id, std::uint32_t line, std::uint32_t column,
                            const CallFacts& facts) {
  if (open_ == kNoId) {
    count_unowned_call();
    return;
  }
  // One slot per name and kind: name 5 with kind value 1 gives 5 * 3 + 1 = 16. Kind values must
  // stay below 3, or the slots of neighbouring names would collide.
  const std::size_t key = std::size_t{id} * 3 + static_cast<std::size_t>(facts.kind);
  // Room for 1024 names more than are interned now spares a resize at each new name. The resize
  // must come before the reference below is taken, as it may move the slots.
  if (key >= local_callee_.size()) local_callee_.resize((graph_.names.size() + 1024) * 3, 0);
  std::uint32_t& local = local_callee_[key];
  if (local == 0) {
    open_names_.push_back({id, facts.kind});
    local = to_u32(open_names_.size());
  }
  std::uint8_t conditional = 0;
  if (facts.conditional) conditional |= CallGraph::kConditional;
  // Left-out code counts as conditional too, so its flags are 1 | 2 = 3.
  if (facts.left_out) conditional |= CallGraph::kConditional | CallGraph::kLeftOut;
  open_calls_.push_back({local - 1, line, column, facts.via, conditional, facts.unexpanded});
}

void GraphBuilder::end_file() {
  close_function();
}

void GraphBuilder::close_function() {
  if (open_ == kNoId) return;
  // The lines of each callee go together, in text order: a counting sort by callee.
  const std::size_t first_line = graph_.call_lines.size();
  // The counts live in members, so that a function costs no allocation once they are grown.
  std::vector<std::uint32_t>& start = start_;
  std::vector<std::uint32_t>& fill = fill_;
  start.assign(open_names_.size() + 1, 0);
  for (const OpenCall& call : open_calls_) ++start[call.callee + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  graph_.call_lines.resize(first_line + open_calls_.size());
  graph_.call_columns.resize(first_line + open_calls_.size());
  graph_.call_via.resize(first_line + open_calls_.size(), kNoId);
  graph_.call_conditional.resize(first_line + open_calls_.size(), 0);
  // A copy, because filling advances these positions while the untouched starts are still needed
  // for the callees' ranges below.
  fill.assign(start.begin(), start.end() - 1);
  const std::size_t first_unexpanded = graph_.unexpanded_calls.size();
  for (const OpenCall& call : open_calls_) {
    const std::size_t at = first_line + fill[call.callee]++;
    graph_.call_lines[at] = call.line;
    graph_.call_columns[at] = call.column;
    graph_.call_via[at] = call.via;
    graph_.call_conditional[at] = call.conditional;
    if (call.unexpanded) graph_.unexpanded_calls.push_back(to_u32(at));
  }
  // Positions were met in text order but are grouped by callee, so they may not ascend. Sorting
  // this function's tail is enough: all earlier entries are below first_line.
  std::sort(graph_.unexpanded_calls.begin() + static_cast<std::ptrdiff_t>(first_unexpanded),
            graph_.unexpanded_calls.end());
  for (std::size_t i = 0; i < open_names_.size(); ++i) {
    Callee c;
    c.name = open_names_[i].name;
    c.kind = open_names_[i].kind;
    c.lines_begin = to_u32(first_line + start[i]);
    c.lines_end = to_u32(first_line + start[i + 1]);
    graph_.callees.push_back(c);
    // Clearing just the slots this body used keeps the cost tied to the body, not to the whole
    // name table.
    local_callee_[std::size_t{c.name} * 3 + static_cast<std::size_t>(c.kind)] = 0;
  }
  graph_.functions[open_].callees_end = to_u32(graph_.callees.size());
  open_names_.clear();
  open_calls_.clear();
  open_ = kNoId;
}

// Functions and unowned references both lie in file order, so two cursors moving forward split
// them by file. A file without functions still gets its turn, with begin equal to end, for its
// unowned references. Callers are derived after the loop because a function may be called from any
// file.
void GraphBuilder::bind(CallBinder& binder) {
  CallGraph& g = graph_;
  const auto function_count = to_u32(g.functions.size());
  const auto file_count = to_u32(g.files.size());
  g.unowned_references.assign(function_count, 0);
  std::size_t reference = 0;
  bool any_dropped = false;
  std::vector<NameId> unowned;
  for (FunctionId begin = 0, file = 0; file < file_count; ++file) {
    FunctionId end = begin;
    while (end < function_count && g.functions[end].file == file) ++end;
    unowned.clear();
    for (; reference < unowned_references_.size() && unowned_references_[reference].file == file;
         ++reference) {
      unowned.push_back(unowned_references_[reference].name);
    }
    any_dropped |= binder.bind_file(g, file, begin, end, unowned, drop_undefined_);
    begin = end;
  }
  derive_callers(g, any_dropped, drop_undefined_);
}

// Runs before binding, and sizes first_definition by the names known at this point;
// collect_macros() may intern more later. With `a` defined by functions 0, 2, 4 and `b` by 1, 3,
// duplicates holds a with [0, 3) and b with [3, 5), and duplicate_ids is 0, 2, 4, 1, 3.
void GraphBuilder::note_definitions(const IncludeGraph* includes) {
  CallGraph& g = graph_;
  const std::size_t name_count = g.names.size();
  const auto function_count = to_u32(g.functions.size());
  const auto file_count = to_u32(g.files.size());

  // Definitions by name: the first one, and all of them for names defined more than once.
  g.first_definition.assign(name_count, kNoId);
  std::vector<std::uint32_t> definition_count(name_count, 0);
  for (FunctionId f = 0; f < function_count; ++f) {
    const NameId n = g.functions[f].name;
    if (g.first_definition[n] == kNoId) g.first_definition[n] = f;
    ++definition_count[n];
  }
  std::vector<std::uint32_t> duplicate_of(name_count, kNoId);
  for (FunctionId f = 0; f < function_count; ++f) {
    const NameId n = g.functions[f].name;
    if (definition_count[n] < 2) continue;
    // Numbered at the first definition met, which puts duplicates in order of first definition.
    if (duplicate_of[n] == kNoId) {
      duplicate_of[n] = to_u32(g.duplicates.size());
      DuplicateName d;
      d.name = n;
      g.duplicates.push_back(d);
    }
  }
  // Place every definition of a duplicate name, in input order.
  std::vector<std::uint32_t> next(g.duplicates.size(), 0);
  std::uint32_t at = 0;
  for (std::size_t d = 0; d < g.duplicates.size(); ++d) {
    g.duplicates[d].functions_begin = at;
    next[d] = at;
    at += definition_count[g.duplicates[d].name];
    g.duplicates[d].functions_end = at;
  }
  g.duplicate_ids.resize(at);
  for (FunctionId f = 0; f < function_count; ++f) {
    const std::uint32_t d = duplicate_of[g.functions[f].name];
    if (d != kNoId) g.duplicate_ids[next[d]++] = f;
  }
  if (includes != nullptr) {
    for (FileId f = 0; f < file_count; ++f) {
      const std::span<const std::uint32_t> direct = includes->direct(f);
      g.files[f].includes.assign(direct.begin(), direct.end());
    }
  }
}

// Must follow bind(), since it reads the undefined names and their callers. Macro names have a
// table of their own, so ids are matched to the graph's names by text.
void GraphBuilder::collect_macros(const IncludeGraph* includes) {
  CallGraph& g = graph_;
  if (macro_definitions_.empty()) return;
  std::vector<std::uint8_t> used(macro_names_.size(), 0);
  const auto use = [&](NameId via) {
    if (via == kNoId) return;
    const std::optional<NameId> macro = macro_names_.find(g.names[via]);
    if (macro) used[*macro] = 1;
  };
  for (const Function& fn : g.functions) use(fn.via);
  // Going through the callees counts the calls that a callee still holds; binding may have left
  // some callees out.
  for (const Callee& c : g.callees) {
    for (const NameId via : g.vias_of(c)) use(via);
  }
  // An undefined name that is a macro where one of its callers stands (in the caller's file
  // or in a file it includes) is shown as one, with that definition's place; a macro no
  // caller sees says nothing of the name.
  std::vector<std::uint32_t> undefined_of(macro_names_.size(), kNoId);
  for (UndefinedId u = 0; u < g.undefined.size(); ++u) {
    const std::optional<NameId> macro = macro_names_.find(g.names[g.undefined[u].name]);
    if (macro) undefined_of[*macro] = u;
  }
  // The binary search needs visible() to be in ascending order. Without an include graph, only the
  // caller's own file counts.
  const auto in_sight = [&](const UndefinedName& name, FileId file) {
    for (std::uint32_t i = name.callers_begin; i < name.callers_end; ++i) {
      const FileId caller = g.functions[g.undefined_caller_ids[i]].file;
      if (caller == file) return true;
      if (includes == nullptr) continue;
      const std::span<const std::uint32_t> seen = includes->visible(caller);
      if (std::binary_search(seen.begin(), seen.end(), file)) return true;
    }
    return false;
  };
  for (const MacroDefinition& m : macro_definitions_) {
    const UndefinedId u = undefined_of[m.macro];
    const bool names_undefined = u != kNoId && in_sight(g.undefined[u], m.file);
    // Use is marked by name, so one expansion keeps every definition of that macro. A macro kept
    // merely for an undefined name is judged definition by definition, by its file.
    if (used[m.macro] == 0 && !names_undefined) continue;
    MacroInfo info;
    info.name = g.names.intern(macro_names_[m.macro]);
    info.file = m.file;
    info.line = m.line;
    info.function_like = m.function_like;
    // The first definition in sight wins. Its index is read before the push below, which fills
    // that very slot.
    if (names_undefined && g.undefined[u].macro == kNoId) {
      g.undefined[u].macro = to_u32(g.macros.size());
    }
    g.macros.push_back(info);
  }
}

CallGraph GraphBuilder::finish(const BindingRules& rules, std::unique_ptr<CallBinder>* kept) {
  close_function();
  std::optional<IncludeGraph> resolved;
  if (rules.includes == nullptr && !includes_.empty()) {
    // Files after the last one with directives have no entry yet; padding gives each path its own
    // list.
    includes_.resize(graph_.files.size());
    std::vector<std::string> paths;
    paths.reserve(graph_.files.size());
    for (const GraphFile& f : graph_.files) paths.push_back(f.path);
    resolved.emplace(paths, includes_, rules.include_directories);
  }
  graph_.declarations.reserve(declarations_.size());
  // Name goes first in the pair, so sorting brings together the files that declare one name, and
  // repeated declarations in a file become neighbours for unique() to drop.
  for (const UnownedReference& d : declarations_) graph_.declarations.emplace_back(d.name, d.file);
  std::sort(graph_.declarations.begin(), graph_.declarations.end());
  graph_.declarations.erase(std::unique(graph_.declarations.begin(), graph_.declarations.end()),
                            graph_.declarations.end());
  // `resolved` is moved into the binder just below, so it is used here while it still holds the
  // include graph; later steps ask the binder for it.
  note_definitions(rules.includes != nullptr ? rules.includes : (resolved ? &*resolved : nullptr));
  auto binder = std::make_unique<CallBinder>(graph_, rules, rules.includes, graph_.declarations,
                                             std::move(resolved));
  bind(*binder);
  collect_macros(binder->includes());
  CallGraph done = std::move(graph_);
  start_over();
  if (kept != nullptr) {
    binder->forget_choices();
    *kept = std::move(binder);
  }
  return done;
}

// Expects close_function() to have run, which is what resets the open function and its scratch
// lists. drop_undefined_ stays as set for the next graph.
void GraphBuilder::start_over() {
  graph_ = CallGraph();
  local_callee_.clear();
  unowned_references_.clear();
  declarations_.clear();
  macro_names_ = NameTable();
  macro_definitions_.clear();
  includes_.clear();
}

// References and declarations keep their order and repeats but lose their file numbers. Their ids
// refer to the name table that moves out with the graph. Recorded macros and includes are
// discarded.
UnboundFile GraphBuilder::finish_unbound() {
  close_function();
  UnboundFile out;
  for (const UnownedReference& r : unowned_references_) out.unowned_references.push_back(r.name);
  for (const UnownedReference& d : declarations_) out.declarations.push_back(d.name);
  out.graph = std::move(graph_);
  start_over();
  return out;
}

}  // namespace corvane
