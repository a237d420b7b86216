// Interned names: every distinct name of a run is stored once and known by a small number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

  // Returns the bytes of name `id`; they stay valid as long as the table.
  [[nodiscard]] std::string_view operator[](NameId id) const { return names_[id]; }

  // Adds the `count` names that `next()` gives in turn, each new and none the same as
  // another, numbered in that order: quicker than interning each, for names known to be
  // distinct (a saved graph's). A name given twice is found by its first number.
  template <typename Next>
  void add_distinct(std::size_t count, Next next) {
    names_.reserve(names_.size() + count);
    hashes_.reserve(hashes_.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view name = next();
      names_.push_back(store(name));
      hashes_.push_back(hash_of(name));
    }
    std::size_t size = slots_.empty() ? 64 : slots_.size();
    while ((names_.size() + 1) * 2 > size) size *= 2;
    rehash(size);
  }

  // Returns the number of distinct names.
  [[nodiscard]] std::size_t size() const { return names_.size(); }

 private:
  static constexpr NameId kEmpty = UINT32_MAX;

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
  // Open addressing, a power of two in size: each slot a name's number and the high half of
  // its hash, so that most slots passed over are told apart without reading the name.
  struct Slot {
    NameId id = kEmpty;
    std::uint32_t tag = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace corvane
