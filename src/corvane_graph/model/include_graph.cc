#include "corvane_graph/model/include_graph.h"

namespace corvane {

IncludeGraph::IncludeGraph(std::span<const std::string> paths,
                           std::span<const std::vector<IncludeDirective>> /*includes*/,
                           std::span<const std::string> /*directories*/)
    : direct_offsets_(paths.size() + 1, 0), visible_offsets_(paths.size() + 1, 0) {}

std::span<const std::uint32_t> IncludeGraph::direct(std::uint32_t file) const {
  return std::span(direct_ids_)
      .subspan(direct_offsets_[file], direct_offsets_[file + 1] - direct_offsets_[file]);
}

std::span<const std::uint32_t> IncludeGraph::visible(std::uint32_t file) const {
  return std::span(visible_ids_)
      .subspan(visible_offsets_[file], visible_offsets_[file + 1] - visible_offsets_[file]);
}

}  // namespace corvane
