// Interned names: every distinct name of a run is stored once and known by a small number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/column.h"

namespace corvane {

using NameId = std::uint32_t;

class NameTable {
 public:
  NameTable() = default;
  NameTable(NameTable&&) noexcept = default;
  NameTable& operator=(NameTable&&) noexcept = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // Returns a table of the same names under the same numbers.
  [[nodiscard]] NameTable copy() const;

  // Returns the hash of `name` that the table keys it by; a pure function, so that it can
  // be taken on any thread before the name is interned.
  [[nodiscard]] static std::size_t hash_of(std::string_view name);

  // Returns the number of `name`, storing the name first when it is new. Numbers are given
  // out from 0 in the order names first come.
  NameId intern(std::string_view name) { return intern(name, hash_of(name)); }

  // The same, with `hash` = hash_of(name) already taken.
  NameId intern(std::string_view name, std::size_t hash);

  // Returns the number of `name`, or nullopt when it was never interned.
  [[nodiscard]] std::optional<NameId> find(std::string_view name) const;

  // Returns the bytes of name `id`; they stay valid as long as the table (and, for a
  // table read in place, the bytes it was read from).
  [[nodiscard]] std::string_view operator[](NameId id) const {
    if (!in_place_) return names_[id];
    const std::uint32_t begin = id == 0 ? 0 : ends_[id - 1];
    return {bytes_.data() + begin, ends_[id] - begin};
  }

  // Returns the number of distinct names.
  [[nodiscard]] std::size_t size() const { return in_place_ ? ends_.size() : names_.size(); }

  // One place of the table's open addressing: a name's number (kEmpty: none) and the high
  // half of its hash, so that most places passed over are told apart without reading the
  // name.
  static constexpr NameId kEmpty = UINT32_MAX;
  struct Slot {
    NameId id = kEmpty;
    std::uint32_t tag = 0;
  };

  // The table as a saved index keeps it: the names' bytes one after another, where each
  // ends, and the places of its open addressing (a power of two of them), so that it is
  // read in place, with no name hashed again.
  [[nodiscard]] std::string all_bytes() const;
  [[nodiscard]] std::vector<std::uint32_t> ends() const;
  [[nodiscard]] std::span<const Slot> slots() const { return slots_.all(); }

  // Returns the table that `bytes`, `ends` and `slots` (of another table's all_bytes(),
  // ends() and slots()) hold, read in place: they must outlive it, or its first change,
  // which copies them. Returns nullopt when they do not fit together (an end out of order or
  // past the bytes, a number of places not a power of two, or not more than the names). A
  // place naming no name is checked when it is looked at.
  [[nodiscard]] static std::optional<NameTable> in_place(std::string_view bytes,
                                                         Column<std::uint32_t> ends,
                                                         Column<Slot> slots);

  // Makes a table read in place one of its own, its names copied (as its first change does).
  void own();

 private:
  // Returns the slot that holds `name`, or the empty slot where it would go.
  [[nodiscard]] std::size_t slot_of(std::string_view name, std::size_t hash) const;
  std::string_view store(std::string_view name);
  void grow();
  void rehash(std::size_t size);

  std::vector<std::unique_ptr<char[]>> chunks_;  // the names' bytes; chunks never move
  char* chunk_next_ = nullptr;                   // the first free byte of the last chunk
  std::size_t chunk_free_ = 0;                   // bytes left in the last chunk
  std::vector<std::string_view> names_;          // by number, into chunks_
  std::vector<std::size_t> hashes_;              // by number, the names' hashes, to grow
  Column<Slot> slots_;                           // a power of two of them
  // Read in place (in_place()): the names' bytes and where each ends, instead of the above.
  bool in_place_ = false;
  std::string_view bytes_;
  Column<std::uint32_t> ends_;
};

}  // namespace corvane
