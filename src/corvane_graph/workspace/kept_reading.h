// A reading of the inputs that keeps their facts in an index file between runs: the files
// that have not changed since are taken from it, the others read, and the index written
// again, whole and at once, so that a run that stops, or another run at the same time, never
// leaves it half written. An index that can't be used is said so in one line, and the
// sources are read as if there were none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/loader.h"
#include "corvane_graph/workspace/settings.h"

namespace corvane {

struct KeptReading {
  std::vector<TakenFile> files;          // in input order
  std::optional<IncludeGraph> includes;  // when the files were read as C
  bool lost = false;                     // some file could not be read (it was reported)
};

// Reads `paths` as `settings` say, taking from the index at `index_path` what has not changed
// and writing it again; messages go to `report.err`.
[[nodiscard]] KeptReading read_with_index(const std::string& index_path,
                                          const std::vector<InputPath>& paths, TakenFiles& taken,
                                          const ReadSettings& settings, std::size_t jobs,
                                          const ReadReport& report);

}  // namespace corvane
