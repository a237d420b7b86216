// Which input files each input file includes: the #include directives it is given resolved
// against the paths of the run's inputs, and what each file sees through them, transitively.
// It takes the directives as they come and decides no condition: the reader gives it only
// those its configuration may read (reader::includes_read), the classic scan all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/scan_kinds.h"
#include "corvane_graph/model/source_file.h"  // kept for the includers that used it

namespace corvane {

// Returns `path` with its "." components and each "x/.." pair taken out, lexically (a
// ".." that has nothing left to take out stays), and repeated '/' made one.
[[nodiscard]] std::string normalize_path(std::string_view path);

// Returns `path` named from `directory` (as a compiler run there takes it), normalized:
// `path` itself when it is absolute or `directory` is empty.
[[nodiscard]] std::string joined_path(std::string_view directory, std::string_view path);

// Returns the number of directories that the directories of `a` and `b` share from their
// start: "fs/ext4/inode.c" and "fs/ext4/super.c" share 2, "fs/a.c" and "kernel/b.c" 0.
[[nodiscard]] std::uint32_t common_directories(std::string_view a, std::string_view b);

class IncludeGraph {
 public:
  IncludeGraph() = default;

  // Resolves the directives of each input (`includes[i]` for the input at `paths[i]`, both
  // in input order; `includes` may be shorter, the rest having none) against `paths`, all
  // compared after normalize_path: relative to the including file's directory, then to
  // each of `directories` (-I, in order), then by the end of a path (`<linux/list.h>`
  // names an input ending in "/linux/list.h", leading ".." left out), the nearest to the
  // including file (most common_directories), then the shortest path, when several do; none
  // when several are as near and as short. Quoted and angled directives are resolved alike,
  // but for a standard C or POSIX header (`<stdio.h>`, `<sys/types.h>`): the system's, so
  // none, unless an -I directory holds it or, written in quotes, the including file's
  // directory does; never by the end of a path. A directive that names no input, or the
  // including file itself, resolves to nothing. The closures
  // are taken here, once, so that the graph may be read from several threads.
  IncludeGraph(std::span<const std::string> paths,
               std::span<const std::vector<IncludeDirective>> includes,
               std::span<const std::string> directories);

  // Returns the number of inputs.
  [[nodiscard]] std::size_t size() const {
    return direct_offsets_.empty() ? 0 : direct_offsets_.size() - 1;
  }

  // Returns the inputs that `file`'s own directives name, each once, in directive order.
  [[nodiscard]] std::span<const std::uint32_t> direct(std::uint32_t file) const;

  // Returns every input `file` includes, directly or through others, ascending, without
  // `file` itself. Empty for a number past the inputs.
  [[nodiscard]] std::span<const std::uint32_t> visible(std::uint32_t file) const;

  // Returns the input that a directive naming `written` (in <> when `angled`) in input
  // `file` names, as the constructor resolves directives; UINT32_MAX for none.
  [[nodiscard]] std::uint32_t resolve(std::uint32_t file, std::string_view written,
                                      bool angled) const;

  // Returns true when some input includes `file` directly.
  [[nodiscard]] bool included(std::uint32_t file) const {
    return file < included_.size() && included_[file] != 0;
  }

 private:
  [[nodiscard]] std::uint32_t find_path(const std::string& path) const;
  [[nodiscard]] std::uint32_t by_suffix(std::string_view including, std::string_view written) const;

  // The inputs' paths, normalized, by path and by the name after their last '/'; the -I
  // directories, normalized.
  std::vector<std::string> normal_;
  std::unordered_map<std::string, std::uint32_t> exact_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_base_;
  std::vector<std::string> dirs_;
  std::vector<std::uint32_t> direct_offsets_, direct_ids_;
  // Each file's closure, in blocks that never move once filled (a closure is never split),
  // so that growing them copies nothing: a large tree's closures are most of the graph.
  std::vector<std::span<const std::uint32_t>> visible_;
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::vector<std::uint8_t> included_;
};

}  // namespace corvane
