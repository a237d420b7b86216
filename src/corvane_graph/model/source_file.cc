#include "corvane_graph/model/source_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace corvane {

std::uint32_t DistinctNames::intern(std::string_view name) {
  const auto [at, added] = index_.try_emplace(name, static_cast<std::uint32_t>(places_.size()));
  if (added) {
    places_.emplace_back(static_cast<std::uint32_t>(out_.bytes.size()),
                         static_cast<std::uint32_t>(name.size()));
    out_.bytes.append(name);
    out_.hashes.push_back(NameTable::hash_of(name));
  }
  return at->second;
}

void add_reading(ScannedFile& into, const ScannedFile& reading) {
  // The distinct names `into` has, by their text: each index with the place of its text.
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> distinct;
  const auto note = [&](std::uint32_t id, std::uint32_t offset, std::uint32_t length) {
    distinct.try_emplace(into.bytes.substr(offset, length), id, offset);
  };
  for (const ScannedFile::Name& name : into.names) note(name.distinct, name.offset, name.length);
  for (const ScannedFile::Macro& macro : into.macros) {
    note(macro.distinct, macro.offset, macro.length);
  }
  std::unordered_map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> defined;
  for (const ScannedFile::Name& name : into.names) {
    if (name.definition) {
      defined[into.bytes.substr(name.offset, name.length)].emplace_back(name.line, name.column);
    }
  }
  bool adding = false;
  for (const ScannedFile::Name& name : reading.names) {
    std::string text(reading.text(name));
    if (name.definition) {
      auto& places = defined[text];
      const std::pair place(name.line, name.column);
      adding = std::find(places.begin(), places.end(), place) == places.end();
      if (adding) places.push_back(place);
    }
    if (!adding) continue;
    const auto id = static_cast<std::uint32_t>(into.hashes.size());
    const auto offset = static_cast<std::uint32_t>(into.bytes.size());
    const auto [at, added] = distinct.try_emplace(std::move(text), id, offset);
    if (added) {
      into.bytes.append(at->first);
      into.hashes.push_back(reading.hashes[name.distinct]);
    }
    ScannedFile::Name copy = name;
    copy.distinct = at->second.first;
    copy.offset = at->second.second;
    into.names.push_back(copy);
  }
}

LineMap::LineMap(std::string_view text) {
  starts_.push_back(0);
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    starts_.push_back(static_cast<std::uint32_t>(at + 1));
  }
}

std::uint32_t LineMap::line_of(std::size_t offset) {
  if (starts_[cursor_] > offset) cursor_ = 0;
  while (cursor_ + 1 < starts_.size() && starts_[cursor_ + 1] <= offset) ++cursor_;
  return static_cast<std::uint32_t>(cursor_ + 1);
}

std::uint32_t count_disk_lines(std::string_view raw) {
  // memchr finds line feeds many bytes at a time, where a counting loop takes one.
  std::size_t feeds = 0;
  for (std::size_t at = raw.find('\n'); at != std::string_view::npos; at = raw.find('\n', at + 1)) {
    ++feeds;
  }
  const bool open_last = !raw.empty() && raw.back() != '\n';
  return static_cast<std::uint32_t>(feeds + (open_last ? 1 : 0));
}

namespace {

// Returns where in `scanned.bytes` each distinct name lies, [first, second). The names give
// the places of the names they hold; a name that none holds (a macro's) starts where the one
// before it ends, and ends where the one after starts, or, when that is not known either,
// where its bytes give its hash.
std::vector<std::pair<std::uint32_t, std::uint32_t>> distinct_places(const ScannedFile& scanned) {
  constexpr std::uint32_t kUnknown = UINT32_MAX;
  const std::size_t n = scanned.hashes.size();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places(n, {kUnknown, kUnknown});
  for (const ScannedFile::Name& name : scanned.names) {
    if (name.distinct < n) places[name.distinct] = {name.offset, name.offset + name.length};
  }
  const std::string_view bytes = scanned.bytes;
  // A macro gives its name's place too, when its bytes give its hash: a file of #defines
  // alone (a register header's hundred thousand) then needs no search.
  for (const ScannedFile::Macro& macro : scanned.macros) {
    if (macro.distinct >= n || places[macro.distinct].first != kUnknown ||
        macro.offset > bytes.size() || macro.length > bytes.size() - macro.offset ||
        NameTable::hash_of(bytes.substr(macro.offset, macro.length)) !=
            scanned.hashes[macro.distinct]) {
      continue;
    }
    places[macro.distinct] = {macro.offset, macro.offset + macro.length};
  }
  std::uint32_t end = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (places[k].first != kUnknown) {
      end = places[k].second;
      continue;
    }
    const std::uint32_t start = end;
    auto stop = static_cast<std::uint32_t>(bytes.size());
    if (k + 1 < n && places[k + 1].first != kUnknown) {
      stop = places[k + 1].first;
    } else if (k + 1 < n) {
      for (std::uint32_t e = start + 1; e <= bytes.size(); ++e) {
        if (NameTable::hash_of(bytes.substr(start, e - start)) == scanned.hashes[k]) {
          stop = e;
          break;
        }
      }
    }
    places[k] = {start, stop};
    end = stop;
  }
  return places;
}

}  // namespace

void add_scanned(GraphBuilder& builder, std::string path, const ScannedFile& scanned,
                 NameFilter* ignore) {
  builder.begin_file(std::move(path), scanned.disk_lines);
  // Each distinct name is interned once, when it is first recorded: the names get the
  // same numbers as when every occurrence is interned in turn.
  NameTable& table = builder.names();
  std::vector<NameId> ids(scanned.hashes.size(), kNoId);
  const auto id_of = [&](const ScannedFile::Name& name) {
    NameId& id = ids[name.distinct];
    if (id == kNoId) id = table.intern(scanned.text(name), scanned.hashes[name.distinct]);
    return id;
  };
  // Macros' names are found only when a file has macros or names that macros made, which
  // the classic scan never gives.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  const auto text_of = [&](std::uint32_t distinct) {
    if (places.empty()) places = distinct_places(scanned);
    const auto [first, second] = places[distinct];
    return std::string_view(scanned.bytes).substr(first, second - first);
  };
  const auto via_of = [&](const ScannedFile::Name& name) {
    if (name.via == 0 || name.via > ids.size()) return kNoId;
    NameId& id = ids[name.via - 1];
    if (id == kNoId) id = table.intern(text_of(name.via - 1), scanned.hashes[name.via - 1]);
    return id;
  };
  for (const std::uint32_t declared : scanned.declared) {
    if (declared >= scanned.hashes.size()) continue;
    builder.add_declaration(table.intern(text_of(declared), scanned.hashes[declared]));
  }
  for (const ScannedFile::Macro& macro : scanned.macros) {
    if (macro.distinct >= scanned.hashes.size()) continue;
    builder.add_macro(text_of(macro.distinct), scanned.hashes[macro.distinct], macro.line,
                      macro.function_like);
  }
  if (!scanned.includes.empty()) builder.add_includes(scanned.includes);
  for (const ScannedFile::Name& name : scanned.names) {
    if (name.definition) {
      builder.add_definition(
          id_of(name), name.line, name.end_or_column,
          {name.is_static, name.conditional, via_of(name), name.left_out, name.column});
    } else if (ignore != nullptr && ignore->drops(id_of(name), scanned.text(name))) {
      continue;
    } else if (name.file_scope) {
      if (name.kind == CallKind::kReference) {
        builder.add_unowned_reference(id_of(name));
      } else {
        builder.count_unowned_call();
      }
    } else if (builder.in_function()) {
      builder.add_call(id_of(name), name.line, name.end_or_column,
                       {name.kind, via_of(name), name.conditional, name.left_out, name.unexpanded});
    } else {
      builder.count_unowned_call();
    }
  }
  builder.end_file();
}

}  // namespace corvane
