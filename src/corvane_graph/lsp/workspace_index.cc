#include "corvane_graph/lsp/workspace_index.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace corvane::lsp {
namespace {

using Pairs = std::vector<std::pair<NameId, std::uint32_t>>;

// Returns the entries of `pairs` (sorted) for `name`.
std::pair<Pairs::const_iterator, Pairs::const_iterator> entries_of(const Pairs& pairs,
                                                                   NameId name) {
  const auto lo =
      std::lower_bound(pairs.begin(), pairs.end(), std::pair<NameId, std::uint32_t>{name, 0});
  auto hi = lo;
  while (hi != pairs.end() && hi->first == name) ++hi;
  return {lo, hi};
}

// Appends the distinct names of the sorted `pairs` to `out`.
template <typename Visit>
void each_distinct(const Pairs& pairs, Visit&& visit) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) visit(pairs[i].first);
  }
}

void erase_one(std::vector<FileId>& list, FileId id) {
  const auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end()) return;
  *at = list.back();
  list.pop_back();
}

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Returns where `needle` first stands in `hay`, letters compared in either case; npos when
// it does not.
std::size_t find_folded(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool WorkspaceIndex::before(FileId a, FileId b) const {
  const File& x = *files_[a];
  const File& y = *files_[b];
  if (x.folder != y.folder) return x.folder < y.folder;
  return x.path < y.path;
}

std::uint32_t WorkspaceIndex::first_in(FileId file, NameId name) const {
  const auto [lo, hi] = entries_of(files_[file]->definitions_by_name, name);
  return lo == hi ? kNone : lo->second;
}

void WorkspaceIndex::unlink(FileId id) {
  const File& f = *files_[id];
  each_distinct(f.definitions_by_name, [&](NameId n) { erase_one(definers_[n], id); });
  each_distinct(f.calls_by_name, [&](NameId n) { erase_one(callers_[n], id); });
}

FileId WorkspaceIndex::update(const std::string& path, std::string uri, std::uint32_t folder,
                              const FileScan& scan) {
  FileId id = kNone;
  if (const auto known = by_path_.find(path); known != by_path_.end()) {
    id = known->second;
    unlink(id);
  } else if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
    by_path_.emplace(path, id);
  } else {
    id = static_cast<FileId>(files_.size());
    files_.emplace_back();
    by_path_.emplace(path, id);
  }
  auto f = std::make_unique<File>();
  f->path = path;
  f->uri = std::move(uri);
  f->folder = folder;
  std::vector<NameId> ids(scan.names.size());
  for (std::uint32_t i = 0; i < ids.size(); ++i) {
    ids[i] = names_.intern(scan.name(i), scan.names[i].hash);
  }
  if (names_.size() > definers_.size()) {
    definers_.resize(names_.size());
    callers_.resize(names_.size());
  }
  f->definitions.reserve(scan.definitions.size());
  for (const FileScan::Definition& d : scan.definitions) {
    f->definitions_by_name.emplace_back(ids[d.name],
                                        static_cast<std::uint32_t>(f->definitions.size()));
    f->definitions.push_back({ids[d.name], d.range, d.calls_begin, d.calls_end});
  }
  f->calls.reserve(scan.calls.size());
  for (const FileScan::Call& c : scan.calls) {
    f->calls_by_name.emplace_back(ids[c.name], static_cast<std::uint32_t>(f->calls.size()));
    f->calls.push_back({ids[c.name], c.range, c.owner});
  }
  std::sort(f->definitions_by_name.begin(), f->definitions_by_name.end());
  std::sort(f->calls_by_name.begin(), f->calls_by_name.end());
  each_distinct(f->definitions_by_name, [&](NameId n) { definers_[n].push_back(id); });
  each_distinct(f->calls_by_name, [&](NameId n) { callers_[n].push_back(id); });
  files_[id] = std::move(f);
  return id;
}

void WorkspaceIndex::remove(const std::string& path) {
  const auto known = by_path_.find(path);
  if (known == by_path_.end()) return;
  const FileId id = known->second;
  unlink(id);
  files_[id].reset();
  free_ids_.push_back(id);
  by_path_.erase(known);
}

std::optional<FileId> WorkspaceIndex::find(const std::string& path) const {
  const auto known = by_path_.find(path);
  if (known == by_path_.end()) return std::nullopt;
  return known->second;
}

std::optional<WorkspaceIndex::Occurrence> WorkspaceIndex::at(FileId file, Position p) const {
  const File& f = *files_[file];
  // Both lists are in text order; the last name that starts at or before `p` may hold it.
  const auto starts_after = [&](const auto& list) {
    return std::partition_point(list.begin(), list.end(),
                                [&](const auto& item) { return item.range.start <= p; });
  };
  const auto d = starts_after(f.definitions);
  if (d != f.definitions.begin() && std::prev(d)->range.holds(p)) {
    return Occurrence{true, static_cast<std::uint32_t>(std::prev(d) - f.definitions.begin())};
  }
  const auto c = starts_after(f.calls);
  if (c != f.calls.begin() && std::prev(c)->range.holds(p)) {
    return Occurrence{false, static_cast<std::uint32_t>(std::prev(c) - f.calls.begin())};
  }
  return std::nullopt;
}

std::optional<FunctionRef> WorkspaceIndex::target(FileId file, NameId name) const {
  if (const std::uint32_t own = first_in(file, name); own != kNone) return FunctionRef{file, own};
  if (name >= definers_.size() || definers_[name].empty()) return std::nullopt;
  const std::vector<FileId>& definers = definers_[name];
  const FileId first = *std::min_element(definers.begin(), definers.end(),
                                         [&](FileId a, FileId b) { return before(a, b); });
  return FunctionRef{first, first_in(first, name)};
}

std::vector<WorkspaceIndex::Calls> WorkspaceIndex::incoming(FunctionRef f) const {
  std::vector<Calls> out;
  const NameId name = files_[f.file]->definitions[f.definition].name;
  // Only the first definition of a name in its file takes calls, and only the first in
  // input order takes those of files that do not define the name.
  if (first_in(f.file, name) != f.definition) return out;
  const std::vector<FileId>& definers = definers_[name];
  const bool first_overall =
      *std::min_element(definers.begin(), definers.end(),
                        [&](FileId a, FileId b) { return before(a, b); }) == f.file;
  std::vector<FileId> sources;
  for (const FileId caller : callers_[name]) {
    if (caller == f.file || (first_overall && first_in(caller, name) == kNone)) {
      sources.push_back(caller);
    }
  }
  std::sort(sources.begin(), sources.end(), [&](FileId a, FileId b) { return before(a, b); });
  for (const FileId caller : sources) {
    const File& c = *files_[caller];
    const auto [lo, hi] = entries_of(c.calls_by_name, name);
    for (auto it = lo; it != hi; ++it) {
      const std::uint32_t owner = c.calls[it->second].owner;
      if (out.empty() || out.back().function != FunctionRef{caller, owner}) {
        out.push_back({FunctionRef{caller, owner}, {}});
      }
      out.back().calls.push_back(it->second);
    }
  }
  return out;
}

std::vector<WorkspaceIndex::Calls> WorkspaceIndex::outgoing(FunctionRef f) const {
  std::vector<Calls> out;
  const File& file = *files_[f.file];
  const Definition& d = file.definitions[f.definition];
  std::vector<NameId> order;
  std::unordered_map<NameId, std::size_t> slot;
  std::vector<std::vector<std::uint32_t>> calls;
  for (std::uint32_t i = d.calls_begin; i < d.calls_end; ++i) {
    const NameId n = file.calls[i].name;
    const auto [at, added] = slot.try_emplace(n, order.size());
    if (added) {
      order.push_back(n);
      calls.emplace_back();
    }
    calls[at->second].push_back(i);
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::optional<FunctionRef> callee = target(f.file, order[k]);
    if (callee) out.push_back({*callee, std::move(calls[k])});
  }
  return out;
}

std::vector<FunctionRef> WorkspaceIndex::symbols(std::string_view query, std::size_t limit) const {
  std::vector<NameId> prefixed;
  std::vector<NameId> holding;
  for (NameId n = 0; n < definers_.size(); ++n) {
    if (definers_[n].empty()) continue;
    const std::size_t at = find_folded(names_[n], query);
    if (at == 0) {
      prefixed.push_back(n);
    } else if (at != std::string_view::npos) {
      holding.push_back(n);
    }
  }
  const auto by_name = [&](NameId a, NameId b) { return names_[a] < names_[b]; };
  std::sort(prefixed.begin(), prefixed.end(), by_name);
  std::sort(holding.begin(), holding.end(), by_name);
  std::vector<FunctionRef> out;
  for (const std::vector<NameId>* group : {&prefixed, &holding}) {
    for (const NameId n : *group) {
      std::vector<FileId> files = definers_[n];
      std::sort(files.begin(), files.end(), [&](FileId a, FileId b) { return before(a, b); });
      for (const FileId file : files) {
        const auto [lo, hi] = entries_of(files_[file]->definitions_by_name, n);
        for (auto it = lo; it != hi; ++it) {
          if (out.size() == limit) return out;
          out.push_back({file, it->second});
        }
      }
    }
  }
  return out;
}

}  // namespace corvane::lsp
