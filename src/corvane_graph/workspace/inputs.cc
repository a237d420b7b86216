#include "corvane_graph/workspace/inputs.h"

#include <unordered_set>
#include <utility>

#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/workspace/messages.h"
#include "pipeline/run_in_order.h"
#include "platform/input_files.h"

namespace corvane {
namespace {

// The paths that one input gave, and its messages.
struct Collected {
  std::vector<InputPath> paths;
  std::vector<std::string> messages;
  bool cut = false;
  std::size_t other_mounts = 0;
};

// Returns the paths that `input` gives: itself, or the source files and unreadable
// directories below it, merged in the byte order of their paths.
Collected collect_input(const std::string& input, const WalkRules& rules) {
  Collected collected;
  const Result<PathFacts> facts = examine_path(input);
  if (!facts || !facts->directory) {
    // What can't be examined is read all the same, and the read tells why it fails.
    InputPath path;
    path.path = input;
    if (facts) {
      path.identity = facts->identity;
      path.size = facts->size;
      path.modified = facts->modified;
    }
    collected.paths.push_back(std::move(path));
    return collected;
  }
  DirectoryListing listing = list_sources(input, rules);
  collected.cut = listing.cut;
  collected.other_mounts = listing.other_mounts;
  auto file = listing.files.begin();
  auto dir = listing.unreadable.begin();
  while (file != listing.files.end() || dir != listing.unreadable.end()) {
    if (dir == listing.unreadable.end() ||
        (file != listing.files.end() && file->path < dir->path)) {
      collected.paths.push_back(
          {std::move(file->path), file->identity, file->size, {}, file->modified});
      ++file;
    } else {
      collected.messages.push_back(dir->path + ": " + dir->reason.text);
      collected.paths.push_back({std::move(dir->path), std::nullopt, 0, dir->reason.text});
      ++dir;
    }
  }
  return collected;
}

// Returns the '/'-separated parts of `path`.
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// Returns the name that an #include in the file at `file` would give `target` (both
// normalized): relative to the file's directory; empty when none can be written (one path
// is absolute and the other not, or a ".." is to be gone back over).
std::string name_from(std::string_view file, std::string_view target) {
  if (file.starts_with('/') != target.starts_with('/')) return {};
  std::vector<std::string_view> from = parts_of(file);
  from.pop_back();  // the file's own name
  const std::vector<std::string_view> to = parts_of(target);
  std::size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string name;
  for (std::size_t i = common; i < from.size(); ++i) {
    if (from[i] == "..") return {};  // what it leaves is unknown
    name += "../";
  }
  for (std::size_t i = common; i < to.size(); ++i) {
    name += to[i];
    if (i + 1 < to.size()) name += '/';
  }
  return name;
}

}  // namespace

bool source_name(std::string_view name) {
  return name.ends_with(".c") || name.ends_with(".h");
}

std::vector<IncludedInput> included_inputs(std::span<const std::string> paths,
                                           std::span<const std::vector<IncludeDirective>> includes,
                                           std::size_t from,
                                           std::span<const std::string> directories,
                                           TakenFiles& taken) {
  std::vector<IncludedInput> found;
  std::unordered_set<std::string> inputs;  // normalized, filled at the first name to look for
  for (std::size_t i = from; i < includes.size() && i < paths.size(); ++i) {
    for (const IncludeDirective& d : includes[i]) {
      if (d.path.empty() || source_name(d.path)) continue;
      if (inputs.empty()) {
        for (const std::string& p : paths) inputs.insert(normalize_path(p));
      }
      std::vector<std::string> places;
      if (!d.angled) {
        const std::string_view path = paths[i];
        const std::size_t slash = path.rfind('/');
        places.push_back(joined_path(
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash), d.path));
      }
      for (const std::string& dir : directories) places.push_back(joined_path(dir, d.path));
      for (std::string& place : places) {
        if (inputs.contains(place)) break;  // an input already, or found before
        const Result<PathFacts> facts = examine_path(place);
        if (!facts || !facts->regular) continue;
        inputs.insert(place);
        if (facts->identity && !taken.insert(*facts->identity).second) break;
        std::string back = name_from(place, normalize_path(paths[i]));
        found.push_back(
            {{std::move(place), facts->identity, facts->size, {}, facts->modified}, i, back});
        break;
      }
    }
  }
  return found;
}

std::vector<std::string> split_list(std::string_view list, bool nul_separated,
                                    std::vector<std::size_t>& nul_lines) {
  std::vector<std::string> names;
  const char separator = nul_separated ? '\0' : '\n';
  for (std::size_t number = 1; !list.empty(); ++number) {
    const std::size_t end = list.find(separator);
    const std::string_view name = list.substr(0, end);
    if (!nul_separated && name.find('\0') != std::string_view::npos) {
      nul_lines.push_back(number);
    } else if (!name.empty()) {
      names.emplace_back(name);
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

// The paths and the messages are taken in input order. A file reached again (by another
// path, a link, a directory named twice) is left out, so that it is read once and its
// functions are not their own duplicates; a pipe named twice is then read whole by one
// reader.
void InputCollector::add(const std::vector<std::string>& inputs) {
  const pipeline::Window window{.threads = jobs_ == 1 ? 0 : jobs_, .items = 64 * jobs_};
  pipeline::run_in_order(
      inputs.size(), window,
      [&](std::size_t index, pipeline::JobContext&) {
        return collect_input(inputs[index], rules_);
      },
      [&](std::size_t index, Collected&& collected) {
        if (collected.cut) cut_.push_back(inputs[index]);
        other_mounts_ += collected.other_mounts;
        for (const std::string& text : collected.messages) {
          report(err_, {message_line({shown(text)})});
          lost_ = true;
        }
        for (InputPath& path : collected.paths) {
          if (path.identity && !taken_.insert(*path.identity).second) continue;
          paths_.push_back(std::move(path));
        }
      });
}

void InputCollector::add_list(const FileList& list) {
  // A list is a text of the system: on Windows its lines end in CR LF. A list of names
  // ended by NUL bytes is data, read as it stands.
  ReadRules rules;
  rules.as = list.nul_separated ? ReadAs::kBytes : ReadAs::kText;
  Result<FileContents> contents = list.path == "-" ? read_standard_input(rules) : [&] {
    Result<WholeFile> file = read_whole_file(list.path, rules);
    if (!file) return Result<FileContents>(file.error());
    return Result<FileContents>(std::move(file->contents));
  }();
  if (!contents) {
    report(err_, {message_line({shown(list.path), ": ", contents.error().text})});
    lost_ = true;
    return;
  }
  std::vector<std::size_t> nul_lines;
  const std::vector<std::string> names =
      split_list(contents->bytes(), list.nul_separated, nul_lines);
  for (const std::size_t line : nul_lines) {
    report(err_,
           {message_line({shown(list.path), ":", std::to_string(line),
                          ": a name holds a NUL byte (--files0-from reads names ended by NUL)"})});
    lost_ = true;
  }
  add(names);
}

}  // namespace corvane
