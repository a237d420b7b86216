#include "corvane_graph/model/name_table.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace corvane {
namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 16;

}  // namespace

std::size_t NameTable::hash_of(std::string_view name) {
  return std::hash<std::string_view>{}(name);
}

NameTable NameTable::copy() const {
  NameTable t;
  std::size_t bytes = 0;
  for (const std::string_view name : names_) bytes += name.size();
  t.names_.reserve(names_.size());
  if (bytes > 0) {
    t.chunks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    char* at = t.chunks_.back().get();
    for (const std::string_view name : names_) {
      std::memcpy(at, name.data(), name.size());
      t.names_.emplace_back(at, name.size());
      at += name.size();
    }
    t.chunk_next_ = at;
  } else {
    t.names_.assign(names_.size(), std::string_view());
  }
  t.hashes_ = hashes_;
  t.slots_ = slots_;
  return t;
}

std::size_t NameTable::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(std::uint64_t{hash} >> 32);
  std::size_t slot = hash & mask;
  while (slots_[slot].id != kEmpty &&
         (slots_[slot].tag != tag || names_[slots_[slot].id] != name)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::optional<NameId> NameTable::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const NameId id = slots_[slot_of(name, hash_of(name))].id;
  if (id == kEmpty) return std::nullopt;
  return id;
}

NameId NameTable::intern(std::string_view name, std::size_t hash) {
  if ((names_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t slot = slot_of(name, hash);
  if (slots_[slot].id != kEmpty) return slots_[slot].id;
  const auto id = static_cast<NameId>(names_.size());
  names_.push_back(store(name));
  hashes_.push_back(hash);
  slots_[slot] = Slot{id, static_cast<std::uint32_t>(std::uint64_t{hash} >> 32)};
  return id;
}

std::string_view NameTable::store(std::string_view name) {
  if (name.empty()) return {};
  if (name.size() > chunk_free_) {
    const std::size_t size = std::max(kChunkSize, name.size());
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    chunk_next_ = chunks_.back().get();
    chunk_free_ = size;
  }
  char* const at = chunk_next_;
  std::memcpy(at, name.data(), name.size());
  chunk_next_ += name.size();
  chunk_free_ -= name.size();
  return {at, name.size()};
}

void NameTable::grow() {
  rehash(slots_.empty() ? 64 : slots_.size() * 2);
}

void NameTable::rehash(std::size_t size) {
  slots_.assign(size, Slot{});
  const std::size_t mask = size - 1;
  for (NameId id = 0; id < names_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots_[slot].id != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = Slot{id, static_cast<std::uint32_t>(std::uint64_t{hashes_[id]} >> 32)};
  }
}

}  // namespace corvane
