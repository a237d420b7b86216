// Storage for the nodes of one table: nodes and name bytes are taken from large chunks, so
// their addresses never change, and everything is released together with the arena.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "graph/name_node.h"

namespace corvane {

class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Returns a new node named by a NUL-terminated copy of `name` (at most kMaxName bytes),
  // with null `next` and the given `children`; throws std::bad_alloc when memory runs out.
  NameNode& make(std::string_view name, const NameNode* children);

  // Calls `visit` with every node made, in the order they were made.
  template <typename Visit>
  void for_each(Visit&& visit) {
    for (std::size_t chunk = 0; chunk < node_chunks_.size(); ++chunk) {
      const std::size_t used = chunk + 1 == node_chunks_.size() ? nodes_used_ : kNodesPerChunk;
      for (std::size_t i = 0; i < used; ++i) visit(node_chunks_[chunk][i]);
    }
  }

 private:
  static constexpr std::size_t kNodesPerChunk = 2048;
  static constexpr std::size_t kNameBytesPerChunk = std::size_t{64} * 1024;

  std::vector<std::unique_ptr<NameNode[]>> node_chunks_;
  std::size_t nodes_used_ = kNodesPerChunk;  // in the last chunk; full when there is none
  std::vector<std::unique_ptr<char[]>> name_chunks_;
  std::size_t name_bytes_used_ = kNameBytesPerChunk;
};

}  // namespace corvane
