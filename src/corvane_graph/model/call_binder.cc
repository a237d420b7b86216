#include "corvane_graph/model/call_binder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "corvane_graph/model/path_glob.h"

namespace corvane {
namespace {

std::uint32_t to_u32(std::size_t n) {
  return static_cast<std::uint32_t>(n);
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

template <typename Keep>
CallBinder::ByName CallBinder::definitions_by_name(const CallGraph& g, Keep keep) {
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

CallBinder::CallBinder(const CallGraph& g, const BindingRules& rules, const IncludeGraph* includes,
                       std::span<const std::pair<NameId, FileId>> declarations,
                       std::optional<IncludeGraph> owned)
    : owned_(std::move(owned)),
      includes_(includes != nullptr ? includes : (owned_ ? &*owned_ : nullptr)),
      linkage_(rules.mode == BindingMode::kLinkage),
      name_count_(g.names.size()) {
  const auto file_count = to_u32(g.files.size());
  calls_something_.reserve(g.functions.size());
  for (const Function& fn : g.functions) {
    calls_something_.push_back(fn.callees_begin != fn.callees_end ? 1 : 0);
  }
  first_definition_.assign(g.first_definition.begin(), g.first_definition.end());
  first_definition_.resize(name_count_, kNoId);
  in_file_.assign(name_count_, kNoId);
  if (!linkage_) return;

  // What linkage needs, by name: the definitions in files that some file includes (the
  // only ones a file can see through its includes), and the external ones not excluded.
  // A definition the inputs' configuration leaves out is a last resort (left_out_).
  const IncludeGraph* seen = includes_;
  in_included_ = definitions_by_name(g, [&](const Function& fn) {
    return !fn.left_out && seen != nullptr && seen->included(fn.file);
  });
  const std::vector<std::uint8_t> excluded = files_matching(g, rules.exclude);
  paths_.reserve(file_count);
  for (const GraphFile& file : g.files) paths_.push_back(normalize_path(file.path));
  // With a build's list of the files it compiles, a file it neither compiles nor includes
  // defines only what no other file does.
  // A list that compiles none of the files is another tree's, and says nothing of these.
  std::vector<std::uint8_t> weak(file_count, 0);
  if (!rules.compiled.empty()) {
    bool any_compiled = false;
    for (FileId f = 0; f < file_count; ++f) {
      const bool compiled =
          std::binary_search(rules.compiled.begin(), rules.compiled.end(), paths_[f]);
      any_compiled |= compiled;
      weak[f] = !compiled && (seen == nullptr || !seen->included(f));
    }
    if (!any_compiled) std::fill(weak.begin(), weak.end(), 0);
  }
  external_ = definitions_by_name(g, [&](const Function& fn) {
    return !fn.left_out && !fn.is_static && excluded[fn.file] == 0 && weak[fn.file] == 0;
  });
  if (std::find(weak.begin(), weak.end(), 1) != weak.end()) {
    uncompiled_ = definitions_by_name(g, [&](const Function& fn) {
      return !fn.left_out && !fn.is_static && excluded[fn.file] == 0 && weak[fn.file] != 0;
    });
  }
  left_out_ = definitions_by_name(g, [&](const Function& fn) {
    return fn.left_out && !fn.is_static && excluded[fn.file] == 0;
  });
  preferred_ = files_matching(g, rules.prefer);
  std::unordered_map<std::string_view, std::uint32_t> directories;
  directory_.reserve(file_count);
  for (const std::string& path : paths_) {
    const std::size_t slash = path.rfind('/');
    const std::string_view dir =
        slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
    directory_.push_back(directories.try_emplace(dir, to_u32(directories.size())).first->second);
  }
  declared_offsets_.assign(name_count_ + 1, 0);
  for (const auto& [name, file] : declarations) {
    if (name < name_count_) ++declared_offsets_[name + 1];
  }
  for (std::size_t i = 1; i < declared_offsets_.size(); ++i) {
    declared_offsets_[i] += declared_offsets_[i - 1];
  }
  declared_files_.resize(declared_offsets_.back());
  std::vector<std::uint32_t> at(declared_offsets_.begin(), declared_offsets_.end() - 1);
  for (const auto& [name, file] : declarations) {
    if (name < name_count_) declared_files_[at[name]++] = file;
  }
  in_file_left_out_.assign(name_count_, kNoId);
  choice_of_.assign(name_count_, kNoId);
}

CallBinder::Choice CallBinder::outside_choice(CallGraph& g, FileId file, NameId name) {
  const std::span<const FunctionId> outside = external_.of(name);
  Choice choice;
  if (outside.size() <= 1) {
    if (!outside.empty()) choice.target = outside[0];
    return choice;
  }
  const auto [memo, added] =
      by_directory_.try_emplace((std::uint64_t{directory_[file]} << 32) | name);
  if (!added) return memo->second;
  bool any_preferred = false;
  for (const FunctionId d : outside) any_preferred |= preferred_[g.functions[d].file] != 0;
  shared_.assign(outside.size(), 0);
  std::uint32_t best = 0;
  for (std::size_t i = 0; i < outside.size(); ++i) {
    const FileId at = g.functions[outside[i]].file;
    if (any_preferred && preferred_[at] == 0) continue;
    shared_[i] = common_directories(paths_[file], paths_[at]);
    if (choice.target == kNoId || shared_[i] > best) {
      choice.target = outside[i];
      best = shared_[i];
    }
  }
  choice.candidates_begin = to_u32(g.candidate_ids.size());
  for (std::size_t i = 0; i < outside.size(); ++i) {
    if (outside[i] != choice.target && shared_[i] == best &&
        (!any_preferred || preferred_[g.functions[outside[i]].file] != 0)) {
      g.candidate_ids.push_back(outside[i]);
    }
  }
  choice.candidates_end = to_u32(g.candidate_ids.size());
  memo->second = choice;
  return choice;
}

bool CallBinder::declares(FileId file, NameId name) const {
  if (name >= name_count_) return false;
  const auto first = declared_files_.begin() + declared_offsets_[name];
  const auto last = declared_files_.begin() + declared_offsets_[name + 1];
  return std::binary_search(first, last, file);
}

// A stub (a static body that calls nothing) in a header that also declares the function,
// each under a condition the files leave undecided, gives way to a real definition
// elsewhere, compiled or left out by the inputs' own configuration: where a name no input
// defines picks between them (Linux without its .config: `#ifdef CONFIG_PRINTK` a
// prototype of _printk, `#else` a static inline one that does nothing), the real one is
// what the code is about. The stub stays among the candidates.
CallBinder::Choice CallBinder::real_over_stub(CallGraph& g, FileId file, NameId name,
                                              FunctionId stub) {
  const Function& fn = g.functions[stub];
  if (!fn.conditional || !fn.is_static || calls_something(stub) || fn.file == file ||
      !declares(fn.file, name)) {
    return {stub};
  }
  Choice real = outside_choice(g, file, name);
  if (real.target == kNoId) {
    const std::span<const FunctionId> last = left_out_.of(name);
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
}

CallBinder::Choice CallBinder::choose(CallGraph& g, FileId file, NameId name) {
  if (name >= name_count_) return {};  // a name no definition has
  const FunctionId own = in_file_[name];
  if (own != kNoId) return {own};
  if (!linkage_) return {first_definition_[name]};
  if (choice_of_[name] != kNoId) return choices_[choice_of_[name]];
  Choice choice;
  if (includes_ != nullptr) {
    const std::span<const std::uint32_t> seen = includes_->visible(file);
    for (const FunctionId d : in_included_.of(name)) {
      if (std::binary_search(seen.begin(), seen.end(), g.functions[d].file)) {
        choice.target = d;
        break;
      }
    }
  }
  if (choice.target != kNoId) choice = real_over_stub(g, file, name, choice.target);
  if (choice.target == kNoId) choice = outside_choice(g, file, name);
  if (choice.target == kNoId && !uncompiled_.offsets.empty() && !uncompiled_.of(name).empty()) {
    choice.target = uncompiled_.of(name)[0];
  }
  choice_of_[name] = to_u32(choices_.size());
  choices_.push_back(choice);
  chosen_.push_back(name);
  return choice;
}

// From code the configuration leaves out, a call may bind to a definition left out too,
// when no other will do; from other code it may not: the build compiles neither both.
FunctionId CallBinder::left_out_choice(NameId name) const {
  if (name >= name_count_) return kNoId;
  if (in_file_left_out_[name] != kNoId) return in_file_left_out_[name];
  const std::span<const FunctionId> last = left_out_.of(name);
  return last.empty() ? kNoId : last[0];
}

// A name used as a value binds to a definition outside the file and what it includes
// only when the file, or a file it includes, declares it: a local variable named as
// some function elsewhere (`start`) refers to no function.
bool CallBinder::reference_in_sight(const CallGraph& g, FileId file, NameId name,
                                    FunctionId target) const {
  if (!linkage_ || target == kNoId) return true;
  const FileId at = g.functions[target].file;
  const std::span<const std::uint32_t> seen =
      includes_ != nullptr ? includes_->visible(file) : std::span<const std::uint32_t>();
  if (at == file || std::binary_search(seen.begin(), seen.end(), at)) return true;
  for (std::uint32_t i = declared_offsets_[name]; i < declared_offsets_[name + 1]; ++i) {
    const FileId by = declared_files_[i];
    if (by == file || std::binary_search(seen.begin(), seen.end(), by)) return true;
  }
  return false;
}

void CallBinder::note_file(const CallGraph& g, FunctionId begin, FunctionId end) {
  // A file's functions are consecutive, so the first definition of each name in the file is
  // noted before its calls are bound, and the notes are cleared after.
  for (FunctionId f = begin; f < end; ++f) {
    const NameId name = g.functions[f].name;
    if (linkage_ && g.functions[f].left_out) {
      FunctionId& first = in_file_left_out_[name];
      if (first == kNoId) first = f;
      continue;
    }
    FunctionId& first = in_file_[name];
    if (first == kNoId) first = f;
  }
}

void CallBinder::forget_file(const CallGraph& g, FunctionId begin, FunctionId end) {
  for (FunctionId f = begin; f < end; ++f) {
    in_file_[g.functions[f].name] = kNoId;
    if (linkage_) in_file_left_out_[g.functions[f].name] = kNoId;
  }
  for (const NameId n : chosen_) choice_of_[n] = kNoId;
  chosen_.clear();
  choices_.clear();
}

void CallBinder::count_references(CallGraph& g, FileId file, std::span<const NameId> unowned,
                                  int sign) {
  for (const NameId name : unowned) {
    const FunctionId target = choose(g, file, name).target;
    if (target != kNoId && reference_in_sight(g, file, name, target)) {
      g.unowned_references[target] += static_cast<std::uint32_t>(sign);
    }
  }
}

void CallBinder::unbind_references(CallGraph& g, FileId file, FunctionId begin, FunctionId end,
                                   std::span<const NameId> unowned) {
  note_file(g, begin, end);
  count_references(g, file, unowned, -1);
  forget_file(g, begin, end);
}

bool CallBinder::bind_file(CallGraph& g, FileId file, FunctionId begin, FunctionId end,
                           std::span<const NameId> unowned, bool drop_undefined) {
  bool any_dropped = false;
  note_file(g, begin, end);
  for (FunctionId f = begin; f < end; ++f) {
    for (std::uint32_t i = g.functions[f].callees_begin; i < g.functions[f].callees_end; ++i) {
      Callee& c = g.callees[i];
      if (c.kind == CallKind::kIndirect) continue;
      Choice choice = choose(g, file, c.name);
      if (choice.target == kNoId && linkage_ && g.functions[f].left_out) {
        choice.target = left_out_choice(c.name);
      }
      if (c.kind == CallKind::kReference && !reference_in_sight(g, file, c.name, choice.target)) {
        choice = Choice{};
      }
      c.target = choice.target;
      c.candidates_begin = choice.candidates_begin;
      c.candidates_end = choice.candidates_end;
      any_dropped |= c.target == kNoId && (c.kind == CallKind::kReference || drop_undefined);
    }
  }
  count_references(g, file, unowned, 1);
  forget_file(g, begin, end);
  return any_dropped;
}

void derive_callers(CallGraph& g, bool any_dropped, bool drop_undefined) {
  const auto function_count = to_u32(g.functions.size());
  const std::size_t name_count = g.names.size();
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
        if (unbound && drop_undefined && c.kind == CallKind::kDirect) continue;
        g.callees[kept++] = c;
      }
      fn.callees_begin = begin;
      fn.callees_end = kept;
    }
    g.callees.resize(kept);
  }

  // Undefined names in order of first appearance; callers and referrers counted.
  g.undefined.clear();
  g.roots.clear();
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

}  // namespace corvane
