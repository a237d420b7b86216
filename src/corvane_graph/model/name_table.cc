#include "corvane_graph/model/name_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace corvane {
namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 16;

}  // namespace

// Eight bytes at a time, read as little-endian words, each mixed in by a multiply, the bits
// mixed again at the end: a function of the bytes alone, the same in every build and on
// every machine, since a saved index keeps what it gives.
std::size_t NameTable::hash_of(std::string_view name) {
  const auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15U;
    return hash ^ (hash >> 32);
  };
  std::uint64_t hash = 0x243f6a8885a308d3U ^ name.size();
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
    }
    hash = mix(hash, word);
  }
  if (at < name.size()) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; at + i < name.size(); ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
    }
    hash = mix(hash, word);
  }
  hash ^= hash >> 31;
  hash *= 0xbf58476d1ce4e5b9U;
  hash ^= hash >> 29;
  return static_cast<std::size_t>(hash);
}

NameTable NameTable::copy() const {
  NameTable t;
  const std::size_t count = size();
  std::size_t bytes = 0;
  for (NameId id = 0; id < count; ++id) bytes += (*this)[id].size();
  t.names_.reserve(count);
  char* at = nullptr;
  if (bytes > 0) {
    t.chunks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    at = t.chunks_.back().get();
  }
  for (NameId id = 0; id < count; ++id) {
    const std::string_view name = (*this)[id];
    if (!name.empty()) std::memcpy(at, name.data(), name.size());
    t.names_.emplace_back(at, name.size());
    at += name.size();
  }
  t.chunk_next_ = at;
  if (in_place_) {
    // A table read in place keeps no hashes: they are taken again.
    t.hashes_.reserve(count);
    for (NameId id = 0; id < count; ++id) t.hashes_.push_back(hash_of(t.names_[id]));
    t.rehash(slots_.size());
  } else {
    t.hashes_ = hashes_;
    t.slots_ = std::vector<Slot>(slots_.begin(), slots_.end());
  }
  return t;
}

std::size_t NameTable::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(std::uint64_t{hash} >> 32);
  std::size_t slot = hash & mask;
  const std::size_t names = size();
  // A table read in place may hold a place naming no name: it ends the search as an empty
  // one would, as does a search through every place.
  for (std::size_t tries = 0; tries < slots_.size(); ++tries) {
    const Slot& s = slots_[slot];
    if (s.id == kEmpty || s.id >= names) return slot;
    if (s.tag == tag && (*this)[s.id] == name) return slot;
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::optional<NameId> NameTable::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const NameId id = slots_[slot_of(name, hash_of(name))].id;
  if (id == kEmpty || id >= size() || (*this)[id] != name) return std::nullopt;
  return id;
}

NameId NameTable::intern(std::string_view name, std::size_t hash) {
  own();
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

std::string NameTable::all_bytes() const {
  std::string bytes;
  for (NameId id = 0; id < size(); ++id) bytes += (*this)[id];
  return bytes;
}

std::vector<std::uint32_t> NameTable::ends() const {
  std::vector<std::uint32_t> ends;
  ends.reserve(size());
  std::uint32_t at = 0;
  for (NameId id = 0; id < size(); ++id) {
    at += static_cast<std::uint32_t>((*this)[id].size());
    ends.push_back(at);
  }
  return ends;
}

std::optional<NameTable> NameTable::in_place(std::string_view bytes, Column<std::uint32_t> ends,
                                             Column<Slot> slots) {
  std::uint32_t at = 0;
  for (const std::uint32_t end : ends) {
    if (end < at) return std::nullopt;
    at = end;
  }
  const bool none = ends.empty() && slots.empty();
  if (at != bytes.size() ||
      (!none && (!std::has_single_bit(slots.size()) || slots.size() <= ends.size()))) {
    return std::nullopt;
  }
  NameTable table;
  table.in_place_ = true;
  table.bytes_ = bytes;
  table.ends_ = std::move(ends);
  table.slots_ = std::move(slots);
  return table;
}

void NameTable::own() {
  if (!in_place_) return;
  const std::size_t count = ends_.size();
  names_.reserve(count);
  hashes_.reserve(count);
  for (NameId id = 0; id < count; ++id) {
    const std::string_view name = (*this)[id];
    names_.push_back(store(name));
    hashes_.push_back(hash_of(name));
  }
  in_place_ = false;
  bytes_ = {};
  ends_ = Column<std::uint32_t>();
  rehash(slots_.size());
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
