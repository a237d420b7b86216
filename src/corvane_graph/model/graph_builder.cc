#include "corvane_graph/model/graph_builder.h"

#include <utility>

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

void GraphBuilder::add_definition(NameId name, std::uint32_t line, std::uint32_t end_line) {
  close_function();
  Function fn;
  fn.name = name;
  fn.file = to_u32(graph_.files.size() - 1);
  fn.line = line;
  fn.end_line = end_line;
  fn.callees_begin = fn.callees_end = to_u32(graph_.callees.size());
  graph_.functions.push_back(fn);
  open_ = to_u32(graph_.functions.size() - 1);
}

void GraphBuilder::count_unowned_call() {
  if (!graph_.files.empty()) ++graph_.files.back().unowned_calls;
}

void GraphBuilder::add_call(NameId id, std::uint32_t line, std::uint32_t column) {
  if (open_ == kNoId) {
    count_unowned_call();
    return;
  }
  if (id >= local_callee_.size()) local_callee_.resize(graph_.names.size() + 1024, 0);
  std::uint32_t& local = local_callee_[id];
  if (local == 0) {
    open_names_.push_back(id);
    local = to_u32(open_names_.size());
  }
  open_calls_.push_back({local - 1, line, column});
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
  for (const OpenCall& call : open_calls_) {
    const std::size_t at = first_line + fill[call.callee]++;
    graph_.call_lines[at] = call.line;
    graph_.call_columns[at] = call.column;
  }
  for (std::size_t i = 0; i < open_names_.size(); ++i) {
    Callee c;
    c.name = open_names_[i];
    c.lines_begin = to_u32(first_line + start[i]);
    c.lines_end = to_u32(first_line + start[i + 1]);
    graph_.callees.push_back(c);
    local_callee_[open_names_[i]] = 0;
  }
  graph_.functions[open_].callees_end = to_u32(graph_.callees.size());
  open_names_.clear();
  open_calls_.clear();
  open_ = kNoId;
}

void GraphBuilder::bind() {
  CallGraph& g = graph_;
  const std::size_t name_count = g.names.size();
  const auto function_count = to_u32(g.functions.size());

  // Definitions by name: the first one, and all of them for names defined more than once.
  g.first_definition.assign(name_count, kNoId);
  std::vector<std::uint32_t> definition_count(name_count, 0);
  for (FunctionId f = 0; f < function_count; ++f) {
    const NameId n = g.functions[f].name;
    if (g.first_definition[n] == kNoId) g.first_definition[n] = f;
    ++definition_count[n];
  }
  if (drop_undefined_) {
    // The callees of each function close up over those of names no input defines; their
    // lines stay where they are, unused.
    std::uint32_t kept = 0;
    for (FunctionId f = 0; f < function_count; ++f) {
      Function& fn = g.functions[f];
      const std::uint32_t begin = kept;
      for (std::uint32_t i = fn.callees_begin; i < fn.callees_end; ++i) {
        if (g.first_definition[g.callees[i].name] != kNoId) g.callees[kept++] = g.callees[i];
      }
      fn.callees_begin = begin;
      fn.callees_end = kept;
    }
    g.callees.resize(kept);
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

  // Binding: a definition in the caller's own file first, else the first in input order.
  // A file's functions are consecutive, so the first definition of each name in the file
  // is noted before its calls are bound, and the notes are cleared after: each definition
  // and each call is looked at a fixed number of times, however many files define a name.
  std::vector<FunctionId> in_file(name_count, kNoId);
  std::vector<std::uint32_t> undefined_of(name_count, kNoId);
  std::vector<std::uint32_t> caller_count(function_count + 1, 0);
  std::vector<std::uint32_t> undefined_count;
  for (FunctionId begin = 0; begin < function_count;) {
    const FileId file = g.functions[begin].file;
    FunctionId end = begin;
    for (; end < function_count && g.functions[end].file == file; ++end) {
      FunctionId& first = in_file[g.functions[end].name];
      if (first == kNoId) first = end;
    }
    for (FunctionId f = begin; f < end; ++f) {
      for (std::uint32_t i = g.functions[f].callees_begin; i < g.functions[f].callees_end; ++i) {
        Callee& c = g.callees[i];
        const FunctionId own = in_file[c.name];
        const FunctionId target = own != kNoId ? own : g.first_definition[c.name];
        c.target = target;
        if (target != kNoId) {
          ++caller_count[target + 1];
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
    }
    for (FunctionId f = begin; f < end; ++f) in_file[g.functions[f].name] = kNoId;
    begin = end;
  }

  // Callers, ascending: the functions are walked in order and each binds a target once.
  for (std::size_t i = 1; i < caller_count.size(); ++i) caller_count[i] += caller_count[i - 1];
  g.caller_offsets = caller_count;
  g.caller_ids.resize(g.caller_offsets.back());
  std::uint32_t at = 0;
  for (std::size_t u = 0; u < g.undefined.size(); ++u) {
    g.undefined[u].callers_begin = g.undefined[u].callers_end = at;
    at += undefined_count[u];
  }
  g.undefined_caller_ids.resize(at);
  std::vector<std::uint32_t> fill(g.caller_offsets.begin(), g.caller_offsets.end() - 1);
  for (FunctionId f = 0; f < function_count; ++f) {
    for (const Callee& c : g.calls_of(f)) {
      if (c.target != kNoId) {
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

CallGraph GraphBuilder::finish() {
  close_function();
  bind();
  CallGraph done = std::move(graph_);
  graph_ = CallGraph();
  local_callee_.clear();
  return done;
}

}  // namespace corvane
