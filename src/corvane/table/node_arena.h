// Storage for the nodes of one table: nodes and name bytes are taken from large chunks, so
// their addresses never change, and everything is released together with the arena.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "corvane/table/name_node.h"

namespace corvane {

class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  // Moving an arena keeps its nodes where they are; the one moved from is left empty.
  NodeArena(NodeArena&& other) noexcept;
  NodeArena& operator=(NodeArena&& other) noexcept;
  ~NodeArena() = default;

  // Returns a new node named by a NUL-terminated copy of `name` (at most kMaxName bytes),
  // with null `next` and the given `children`; throws std::bad_alloc when memory runs out.
  NameNode& make(std::string_view name, const NameNode* children);

  // Returns the number of nodes made. Never fails.
  std::size_t size() const {
    return node_chunks_.empty() ? 0 : (node_chunks_.size() - 1) * kNodesPerChunk + nodes_used_;
  }

  // Calls `visit` with every node made, in the order they were made.
  template <typename Visit>
  void for_each(Visit&& visit) {
    for_each_of_part(0, 1, visit);
  }

  // Calls `visit` with the nodes of part `part` (below `parts`) of the nodes made, in the
  // order they were made: the parts split the nodes into `parts` runs of about the same
  // length, in order, so that every node lies in exactly one part.
  template <typename Visit>
  void for_each_of_part(std::size_t part, std::size_t parts, Visit&& visit) {
    const std::size_t chunks = chunk_count();
    for_each_of_chunks(chunks * part / parts, chunks * (part + 1) / parts, visit);
  }

  // Returns the number of chunks the nodes lie in, each full but the last. Never fails.
  std::size_t chunk_count() const { return node_chunks_.size(); }

  // Calls `visit` with the nodes of chunks `first` up to `last` (not included), in the
  // order they were made.
  template <typename Visit>
  void for_each_of_chunks(std::size_t first, std::size_t last, Visit&& visit) {
    const std::size_t chunks = node_chunks_.size();
    for (std::size_t chunk = first; chunk < last; ++chunk) {
      const std::size_t used = chunk + 1 == chunks ? nodes_used_ : kNodesPerChunk;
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
