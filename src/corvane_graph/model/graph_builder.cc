#include "corvane_graph/model/graph_builder.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/model/path_glob.h"

namespace corvane {
namespace {

std::uint32_t to_u32(std::size_t n) {
  return static_cast<std::uint32_t>(n);
}

}  // namespace

FileId GraphBuilder::begin_file(std::string path, std::uint32_t disk_lines) {
  close_function();
  GraphFile file;
  file.path = std::move(path);
  file.lines = disk_lines;
  graph_.files.push_back(std::move(file));
  return to_u32(graph_.files.size() - 1);
}

FileId GraphBuilder::add_skipped(std::string path, std::string reason) {
  close_function();
  GraphFile file;
  file.path = std::move(path);
  file.reason = std::move(reason);
  graph_.files.push_back(std::move(file));
  return to_u32(graph_.files.size() - 1);
}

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
  const std::size_t key = std::size_t{id} * 3 + static_cast<std::size_t>(facts.kind);
  if (key >= local_callee_.size()) local_callee_.resize((graph_.names.size() + 1024) * 3, 0);
  std::uint32_t& local = local_callee_[key];
  if (local == 0) {
    open_names_.push_back({id, facts.kind});
    local = to_u32(open_names_.size());
  }
  std::uint8_t conditional = 0;
  if (facts.conditional) conditional |= CallGraph::kConditional;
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
  std::sort(graph_.unexpanded_calls.begin() + static_cast<std::ptrdiff_t>(first_unexpanded),
            graph_.unexpanded_calls.end());
  for (std::size_t i = 0; i < open_names_.size(); ++i) {
    Callee c;
    c.name = open_names_[i].name;
    c.kind = open_names_[i].kind;
    c.lines_begin = to_u32(first_line + start[i]);
    c.lines_end = to_u32(first_line + start[i + 1]);
    graph_.callees.push_back(c);
    local_callee_[std::size_t{c.name} * 3 + static_cast<std::size_t>(c.kind)] = 0;
  }
  graph_.functions[open_].callees_end = to_u32(graph_.callees.size());
  open_names_.clear();
  open_calls_.clear();
  open_ = kNoId;
}

namespace {

// Definitions by name, in input order: [offsets[n], offsets[n + 1]) of ids.
struct ByName {
  std::vector<std::uint32_t> offsets;
  std::vector<FunctionId> ids;
  [[nodiscard]] std::span<const FunctionId> of(NameId n) const {
    return std::span(ids).subspan(offsets[n], offsets[n + 1] - offsets[n]);
  }
};

// Returns the definitions that `keep` takes, by name.
template <typename Keep>
ByName definitions_by_name(const CallGraph& g, Keep keep) {
  ByName by;
  by.offsets.assign(g.names.size() + 1, 0);
  for (const Function& fn : g.functions) {
    if (keep(fn)) ++by.offsets[fn.name + 1];
  }
  for (std::size_t i = 1; i < by.offsets.size(); ++i) by.offsets[i] += by.offsets[i - 1];
  by.ids.resize(by.offsets.back());
  std::vector<std::uint32_t> fill(by.offsets.begin(), by.offsets.end() - 1);
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    if (keep(g.functions[f])) by.ids[fill[g.functions[f].name]++] = f;
  }
  return by;
}

// Returns, by file, whether its path matches one of `globs`.
std::vector<std::uint8_t> files_matching(const CallGraph& g,
                                         const std::vector<std::string>& globs) {
  std::vector<std::uint8_t> hit(g.files.size(), 0);
  if (globs.empty()) return hit;
  for (std::size_t f = 0; f < g.files.size(); ++f) {
    for (const std::string& glob : globs) {
      if (path_matches(glob, g.files[f].path)) {
        hit[f] = 1;
        break;
      }
    }
  }
  return hit;
}

}  // namespace

void GraphBuilder::bind(const BindingRules& rules, const IncludeGraph* includes) {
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
    if (duplicate_of[n] == kNoId) {
      duplicate_of[n] = to_u32(g.duplicates.size());
      DuplicateName d;
      d.name = n;
      g.duplicates.push_back(d);
    }
  }
  // Place every definition of a duplicate name, in input order.
  {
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
  }
  if (includes != nullptr) {
    for (FileId f = 0; f < file_count; ++f) {
      const std::span<const std::uint32_t> direct = includes->direct(f);
      g.files[f].includes.assign(direct.begin(), direct.end());
    }
  }

  // What linkage needs, by name: the definitions in files that some file includes (the
  // only ones a file can see through its includes), and the external ones not excluded.
  const bool linkage = rules.mode == BindingMode::kLinkage;
  ByName in_included;
  ByName external;
  ByName left_out;
  // External definitions in files the build neither compiles nor includes; empty (no
  // offsets) when there are none.
  ByName uncompiled;
  std::vector<std::uint8_t> preferred;
  std::vector<std::string> paths;
  std::vector<std::uint32_t> directory;  // by file, a number for its directory
  if (linkage) {
    // A definition the inputs' configuration leaves out is a last resort (left_out below).
    in_included = definitions_by_name(g, [&](const Function& fn) {
      return !fn.left_out && includes != nullptr && includes->included(fn.file);
    });
    const std::vector<std::uint8_t> excluded = files_matching(g, rules.exclude);
    paths.reserve(file_count);
    for (const GraphFile& file : g.files) paths.push_back(normalize_path(file.path));
    // With a build's list of the files it compiles, a file it neither compiles nor includes
    // defines only what no other file does.
    // A list that compiles none of the files is another tree's, and says nothing of these.
    std::vector<std::uint8_t> weak(file_count, 0);
    if (!rules.compiled.empty()) {
      bool any_compiled = false;
      for (FileId f = 0; f < file_count; ++f) {
        const bool compiled =
            std::binary_search(rules.compiled.begin(), rules.compiled.end(), paths[f]);
        any_compiled |= compiled;
        weak[f] = !compiled && (includes == nullptr || !includes->included(f));
      }
      if (!any_compiled) std::fill(weak.begin(), weak.end(), 0);
    }
    external = definitions_by_name(g, [&](const Function& fn) {
      return !fn.left_out && !fn.is_static && excluded[fn.file] == 0 && weak[fn.file] == 0;
    });
    if (std::find(weak.begin(), weak.end(), 1) != weak.end()) {
      uncompiled = definitions_by_name(g, [&](const Function& fn) {
        return !fn.left_out && !fn.is_static && excluded[fn.file] == 0 && weak[fn.file] != 0;
      });
    }
    left_out = definitions_by_name(g, [&](const Function& fn) {
      return fn.left_out && !fn.is_static && excluded[fn.file] == 0;
    });
    preferred = files_matching(g, rules.prefer);
    std::unordered_map<std::string_view, std::uint32_t> directories;
    directory.reserve(file_count);
    for (const std::string& path : paths) {
      const std::size_t slash = path.rfind('/');
      const std::string_view dir =
          slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
      directory.push_back(directories.try_emplace(dir, to_u32(directories.size())).first->second);
    }
  }

  // The definition a name binds to from a file, with the others as good. A file's
  // functions are consecutive, so the first definition of each name in the file is noted
  // before its calls are bound, and the notes are cleared after; so are the choices made
  // for the file, which its bodies share.
  struct Choice {
    FunctionId target = kNoId;
    std::uint32_t candidates_begin = 0;
    std::uint32_t candidates_end = 0;
  };
  std::vector<FunctionId> in_file(name_count, kNoId);
  // By name, the file's first definition that its configuration leaves out (linkage only).
  std::vector<FunctionId> in_file_left_out(linkage ? name_count : 0, kNoId);
  std::vector<std::uint32_t> choice_of(linkage ? name_count : 0, kNoId);
  std::vector<Choice> choices;
  std::vector<NameId> chosen;
  std::vector<std::uint32_t> shared;
  // The external definition chosen from a file depends only on its directory: each choice
  // among several is made once per directory, and its candidates stored once.
  std::unordered_map<std::uint64_t, Choice> by_directory;
  const auto outside_choice = [&](FileId file, NameId name) -> Choice {
    const std::span<const FunctionId> outside = external.of(name);
    Choice choice;
    if (outside.size() <= 1) {
      if (!outside.empty()) choice.target = outside[0];
      return choice;
    }
    const auto [memo, added] =
        by_directory.try_emplace((std::uint64_t{directory[file]} << 32) | name);
    if (!added) return memo->second;
    bool any_preferred = false;
    for (const FunctionId d : outside) any_preferred |= preferred[g.functions[d].file] != 0;
    shared.assign(outside.size(), 0);
    std::uint32_t best = 0;
    for (std::size_t i = 0; i < outside.size(); ++i) {
      const FileId at = g.functions[outside[i]].file;
      if (any_preferred && preferred[at] == 0) continue;
      shared[i] = common_directories(paths[file], paths[at]);
      if (choice.target == kNoId || shared[i] > best) {
        choice.target = outside[i];
        best = shared[i];
      }
    }
    choice.candidates_begin = to_u32(g.candidate_ids.size());
    for (std::size_t i = 0; i < outside.size(); ++i) {
      if (outside[i] != choice.target && shared[i] == best &&
          (!any_preferred || preferred[g.functions[outside[i]].file] != 0)) {
        g.candidate_ids.push_back(outside[i]);
      }
    }
    choice.candidates_end = to_u32(g.candidate_ids.size());
    memo->second = choice;
    return choice;
  };
  // By name, the files that declare it, ascending (declarations_ is in input order).
  std::vector<std::uint32_t> declared_offsets(linkage ? name_count + 1 : 0, 0);
  std::vector<FileId> declared_files;
  if (linkage) {
    for (const UnownedReference& d : declarations_) ++declared_offsets[d.name + 1];
    for (std::size_t i = 1; i < declared_offsets.size(); ++i) {
      declared_offsets[i] += declared_offsets[i - 1];
    }
    declared_files.resize(declared_offsets.back());
    std::vector<std::uint32_t> at(declared_offsets.begin(), declared_offsets.end() - 1);
    for (const UnownedReference& d : declarations_) declared_files[at[d.name]++] = d.file;
  }
  // A stub (a static body that calls nothing) in a header that also declares the function,
  // each under a condition the files leave undecided, gives way to a real definition
  // elsewhere, compiled or left out by the inputs' own configuration: where a name no input
  // defines picks between them (Linux without its .config: `#ifdef CONFIG_PRINTK` a
  // prototype of _printk, `#else` a static inline one that does nothing), the real one is
  // what the code is about. The stub stays among the candidates.
  const auto declares = [&](FileId file, NameId name) {
    const auto first = declared_files.begin() + declared_offsets[name];
    const auto last = declared_files.begin() + declared_offsets[name + 1];
    return std::binary_search(first, last, file);
  };
  const auto real_over_stub = [&](FileId file, NameId name, FunctionId stub) -> Choice {
    const Function& fn = g.functions[stub];
    if (!fn.conditional || !fn.is_static || fn.callees_begin != fn.callees_end || fn.file == file ||
        !declares(fn.file, name)) {
      return {stub};
    }
    Choice real = outside_choice(file, name);
    if (real.target == kNoId) {
      const std::span<const FunctionId> last = left_out.of(name);
      if (last.empty()) return {stub};
      real = Choice{last[0]};
    }
    Choice choice{real.target, to_u32(g.candidate_ids.size()), 0};
    for (std::uint32_t i = real.candidates_begin; i < real.candidates_end; ++i) {
      const FunctionId other = g.candidate_ids[i];
      g.candidate_ids.push_back(other);
    }
    g.candidate_ids.push_back(stub);
    choice.candidates_end = to_u32(g.candidate_ids.size());
    return choice;
  };
  const auto choose = [&](FileId file, NameId name) -> Choice {
    const FunctionId own = in_file[name];
    if (own != kNoId) return {own};
    if (!linkage) return {g.first_definition[name]};
    if (choice_of[name] != kNoId) return choices[choice_of[name]];
    Choice choice;
    if (includes != nullptr) {
      const std::span<const std::uint32_t> seen = includes->visible(file);
      for (const FunctionId d : in_included.of(name)) {
        if (std::binary_search(seen.begin(), seen.end(), g.functions[d].file)) {
          choice.target = d;
          break;
        }
      }
    }
    if (choice.target != kNoId) choice = real_over_stub(file, name, choice.target);
    if (choice.target == kNoId) choice = outside_choice(file, name);
    if (choice.target == kNoId && !uncompiled.offsets.empty() && !uncompiled.of(name).empty()) {
      choice.target = uncompiled.of(name)[0];
    }
    choice_of[name] = to_u32(choices.size());
    choices.push_back(choice);
    chosen.push_back(name);
    return choice;
  };

  // From code the configuration leaves out, a call may bind to a definition left out too,
  // when no other will do; from other code it may not: the build compiles neither both.
  const auto left_out_choice = [&](NameId name) -> FunctionId {
    if (in_file_left_out[name] != kNoId) return in_file_left_out[name];
    const std::span<const FunctionId> last = left_out.of(name);
    return last.empty() ? kNoId : last[0];
  };

  // A name used as a value binds to a definition outside the file and what it includes
  // only when the file, or a file it includes, declares it: a local variable named as
  // some function elsewhere (`start`) refers to no function.
  const auto reference_in_sight = [&](FileId file, NameId name, FunctionId target) {
    if (!linkage || target == kNoId) return true;
    const FileId at = g.functions[target].file;
    const std::span<const std::uint32_t> seen =
        includes != nullptr ? includes->visible(file) : std::span<const std::uint32_t>();
    if (at == file || std::binary_search(seen.begin(), seen.end(), at)) return true;
    for (std::uint32_t i = declared_offsets[name]; i < declared_offsets[name + 1]; ++i) {
      const FileId by = declared_files[i];
      if (by == file || std::binary_search(seen.begin(), seen.end(), by)) return true;
    }
    return false;
  };

  g.unowned_references.assign(function_count, 0);
  std::size_t reference = 0;
  bool any_dropped = false;
  for (FunctionId begin = 0, file = 0; file < file_count; ++file) {
    FunctionId end = begin;
    for (; end < function_count && g.functions[end].file == file; ++end) {
      if (linkage && g.functions[end].left_out) {
        FunctionId& first = in_file_left_out[g.functions[end].name];
        if (first == kNoId) first = end;
        continue;
      }
      FunctionId& first = in_file[g.functions[end].name];
      if (first == kNoId) first = end;
    }
    for (FunctionId f = begin; f < end; ++f) {
      for (std::uint32_t i = g.functions[f].callees_begin; i < g.functions[f].callees_end; ++i) {
        Callee& c = g.callees[i];
        if (c.kind == CallKind::kIndirect) continue;
        Choice choice = choose(file, c.name);
        if (choice.target == kNoId && linkage && g.functions[f].left_out) {
          choice.target = left_out_choice(c.name);
        }
        if (c.kind == CallKind::kReference && !reference_in_sight(file, c.name, choice.target)) {
          choice = Choice{};
        }
        c.target = choice.target;
        c.candidates_begin = choice.candidates_begin;
        c.candidates_end = choice.candidates_end;
        any_dropped |= c.target == kNoId && (c.kind == CallKind::kReference || drop_undefined_);
      }
    }
    for (; reference < unowned_references_.size() && unowned_references_[reference].file == file;
         ++reference) {
      const NameId name = unowned_references_[reference].name;
      const FunctionId target = choose(file, name).target;
      if (target != kNoId && reference_in_sight(file, name, target)) {
        ++g.unowned_references[target];
      }
    }
    for (FunctionId f = begin; f < end; ++f) {
      in_file[g.functions[f].name] = kNoId;
      if (linkage) in_file_left_out[g.functions[f].name] = kNoId;
    }
    for (const NameId n : chosen) choice_of[n] = kNoId;
    chosen.clear();
    choices.clear();
    begin = end;
  }

  // The callees of each function close up over references that bind to nothing and, when
  // asked, direct calls that do; their lines stay where they are, unused.
  if (any_dropped) {
    std::uint32_t kept = 0;
    for (FunctionId f = 0; f < function_count; ++f) {
      Function& fn = g.functions[f];
      const std::uint32_t begin = kept;
      for (std::uint32_t i = fn.callees_begin; i < fn.callees_end; ++i) {
        const Callee& c = g.callees[i];
        const bool unbound = c.target == kNoId;
        if (unbound && c.kind == CallKind::kReference) continue;
        if (unbound && drop_undefined_ && c.kind == CallKind::kDirect) continue;
        g.callees[kept++] = c;
      }
      fn.callees_begin = begin;
      fn.callees_end = kept;
    }
    g.callees.resize(kept);
  }

  // Undefined names in order of first appearance; callers and referrers counted.
  std::vector<std::uint32_t> undefined_of(name_count, kNoId);
  std::vector<std::uint32_t> caller_count(function_count + 1, 0);
  std::vector<std::uint32_t> referrer_count(function_count + 1, 0);
  std::vector<std::uint32_t> undefined_count;
  for (Callee& c : g.callees) {
    if (c.kind == CallKind::kIndirect) continue;
    if (c.target != kNoId) {
      ++(c.kind == CallKind::kReference ? referrer_count : caller_count)[c.target + 1];
      continue;
    }
    if (undefined_of[c.name] == kNoId) {
      undefined_of[c.name] = to_u32(g.undefined.size());
      UndefinedName u;
      u.name = c.name;
      g.undefined.push_back(u);
      undefined_count.push_back(0);
    }
    c.undefined = undefined_of[c.name];
    ++undefined_count[c.undefined];
  }

  // Callers and referrers, ascending: the functions are walked in order and each binds a
  // target once by kind.
  for (std::size_t i = 1; i < caller_count.size(); ++i) {
    caller_count[i] += caller_count[i - 1];
    referrer_count[i] += referrer_count[i - 1];
  }
  g.caller_offsets = std::move(caller_count);
  g.caller_ids.resize(g.caller_offsets.back());
  g.referrer_offsets = std::move(referrer_count);
  g.referrer_ids.resize(g.referrer_offsets.back());
  std::uint32_t at = 0;
  for (std::size_t u = 0; u < g.undefined.size(); ++u) {
    g.undefined[u].callers_begin = g.undefined[u].callers_end = at;
    at += undefined_count[u];
  }
  g.undefined_caller_ids.resize(at);
  std::vector<std::uint32_t> fill(g.caller_offsets.begin(), g.caller_offsets.end() - 1);
  std::vector<std::uint32_t> refer(g.referrer_offsets.begin(), g.referrer_offsets.end() - 1);
  for (FunctionId f = 0; f < function_count; ++f) {
    for (const Callee& c : g.calls_of(f)) {
      if (c.kind == CallKind::kIndirect) continue;
      if (c.kind == CallKind::kReference) {
        g.referrer_ids[refer[c.target]++] = f;
      } else if (c.target != kNoId) {
        g.caller_ids[fill[c.target]++] = f;
      } else {
        g.undefined_caller_ids[g.undefined[c.undefined].callers_end++] = f;
      }
    }
  }

  // A function whose only caller is itself counts as called.
  for (FunctionId f = 0; f < function_count; ++f) {
    if (g.callers_of(f).empty()) g.roots.push_back(f);
  }
}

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
    if (used[m.macro] == 0 && !names_undefined) continue;
    MacroInfo info;
    info.name = g.names.intern(macro_names_[m.macro]);
    info.file = m.file;
    info.line = m.line;
    info.function_like = m.function_like;
    if (names_undefined && g.undefined[u].macro == kNoId) {
      g.undefined[u].macro = to_u32(g.macros.size());
    }
    g.macros.push_back(info);
  }
}

CallGraph GraphBuilder::finish(const BindingRules& rules) {
  close_function();
  std::optional<IncludeGraph> resolved;
  const IncludeGraph* includes = rules.includes;
  if (includes == nullptr && !includes_.empty()) {
    includes_.resize(graph_.files.size());
    std::vector<std::string> paths;
    paths.reserve(graph_.files.size());
    for (const GraphFile& f : graph_.files) paths.push_back(f.path);
    resolved.emplace(paths, includes_, rules.include_directories);
    includes = &*resolved;
  }
  bind(rules, includes);
  collect_macros(includes);
  graph_.declarations.reserve(declarations_.size());
  for (const UnownedReference& d : declarations_) graph_.declarations.emplace_back(d.name, d.file);
  std::sort(graph_.declarations.begin(), graph_.declarations.end());
  graph_.declarations.erase(std::unique(graph_.declarations.begin(), graph_.declarations.end()),
                            graph_.declarations.end());
  CallGraph done = std::move(graph_);
  graph_ = CallGraph();
  local_callee_.clear();
  unowned_references_.clear();
  declarations_.clear();
  macro_names_ = NameTable();
  macro_definitions_.clear();
  includes_.clear();
  return done;
}

}  // namespace corvane
