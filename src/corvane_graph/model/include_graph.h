// Which input files each input file includes: its #include directives resolved against the
// paths of the run's inputs, and what each file sees through them, transitively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corvane_graph/model/source_file.h"

namespace corvane {

class IncludeGraph {
 public:
  // Resolves the directives of each input (`includes[i]` for the input at `paths[i]`, both
  // in input order) against `paths`: relative to the including file's directory, then to
  // each of `directories` (-I, in order), then by the end of a path (`<linux/list.h>`
  // names an input ending in "/linux/list.h"), the nearest to the including file when
  // several do. A directive that names no input resolves to nothing.
  IncludeGraph(std::span<const std::string> paths,
               std::span<const std::vector<IncludeDirective>> includes,
               std::span<const std::string> directories);

  // Returns the inputs that `file`'s own directives name, each once, in directive order.
  [[nodiscard]] std::span<const std::uint32_t> direct(std::uint32_t file) const;

  // Returns every input `file` includes, directly or through others, ascending, without
  // `file` itself.
  [[nodiscard]] std::span<const std::uint32_t> visible(std::uint32_t file) const;

 private:
  std::vector<std::uint32_t> direct_offsets_, direct_ids_;
  std::vector<std::uint32_t> visible_offsets_, visible_ids_;
};

}  // namespace corvane
