/*
 * Hands out nodes and their name bytes from two separate lists of fixed-size chunks, filling the
 * last chunk of each. A list with no chunks has its fill count set to a full chunk, so the first
 * request opens one without a special case, and a move puts the source back in that state.
 */
#include "corvane/table/node_arena.h"

#include <algorithm>
#include <utility>

namespace corvane {

NodeArena::NodeArena(NodeArena&& other) noexcept
    : node_chunks_(std::move(other.node_chunks_)),
      nodes_used_(std::exchange(other.nodes_used_, kNodesPerChunk)),
      name_chunks_(std::move(other.name_chunks_)),
      name_bytes_used_(std::exchange(other.name_bytes_used_, kNameBytesPerChunk)) {
  other.node_chunks_.clear();
  other.name_chunks_.clear();
}

NodeArena& NodeArena::operator=(NodeArena&& other) noexcept {
  if (this != &other) {
    node_chunks_ = std::move(other.node_chunks_);
    nodes_used_ = std::exchange(other.nodes_used_, kNodesPerChunk);
    name_chunks_ = std::move(other.name_chunks_);
    name_bytes_used_ = std::exchange(other.name_bytes_used_, kNameBytesPerChunk);
    other.node_chunks_.clear();
    other.name_chunks_.clear();
  }
  return *this;
}

NameNode& NodeArena::make(std::string_view name, const NameNode* children) {
  name = name.substr(0, kMaxName);
  // The extra byte is for the NUL. With 65530 bytes used, a 5-byte name just fits; a 6-byte one
  // opens a new chunk and leaves the tail unused.
  if (name_bytes_used_ + name.size() + 1 > kNameBytesPerChunk) {
    name_chunks_.push_back(std::make_unique_for_overwrite<char[]>(kNameBytesPerChunk));
    name_bytes_used_ = 0;
  }
  if (nodes_used_ == kNodesPerChunk) {
    node_chunks_.push_back(std::make_unique<NameNode[]>(kNodesPerChunk));
    nodes_used_ = 0;
  }
  // Both chunks are secured by now, so a failed allocation uses up no node or name bytes.
  char* const bytes = name_chunks_.back().get() + name_bytes_used_;
  std::copy(name.begin(), name.end(), bytes);
  bytes[name.size()] = '\0';
  name_bytes_used_ += name.size() + 1;

  NameNode& node = node_chunks_.back()[nodes_used_++];
  node.next = nullptr;
  node.children = children;
  node.name = std::string_view(bytes, name.size());
  return node;
}

}  // namespace corvane
