// The run-wide index of macro names: for each name, the definitions that bear it, in the
// order they were added. Built once every file's definitions are in, on several threads:
// the names are split by hash into shards that share nothing, each filled in definition
// order, so that the lists are the same whatever the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::reader {

class MacroIndex {
 public:
  // Returns the definition `index`'s name; called from several threads at once.
  using NameOf = std::function<std::string_view(std::uint32_t index)>;

  // Indexes the definitions [0, count), as `name_of` names them, on up to `threads`
  // threads; what was indexed before is dropped. The names' bytes must outlive the index.
  void build(std::uint32_t count, const NameOf& name_of, std::size_t threads);

  // Returns false when no indexed name is `name`; true when one may be (a quick first test:
  // most names in code are no macro's).
  [[nodiscard]] bool may_hold(std::string_view name) const {
    const std::uint64_t bit = hash_of(name) >> sketch_shift_;
    return ((sketch_[bit / 64] >> (bit % 64)) & 1U) != 0;
  }

  // Returns the definitions named `name`, ascending; empty when there are none.
  [[nodiscard]] std::span<const std::uint32_t> of(std::string_view name) const;

  // Returns the number of definitions indexed.
  [[nodiscard]] std::uint32_t size() const { return size_; }

 private:
  // FNV-1a, its bits then mixed so that every part of the result depends on every byte:
  // the top bits choose the sketch's bit and the shard, the low bits the slot.
  [[nodiscard]] static std::uint64_t hash_of(std::string_view name) {
    std::uint64_t hash = 14695981039346656037U;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
    hash ^= hash >> 32;
    hash *= 0x9E3779B97F4A7C15U;
    return hash ^ (hash >> 29);
  }
  static constexpr unsigned kShardLog = 6;  // shards, as a power of 2: the sketch's top bits
  static constexpr std::size_t kShards = std::size_t{1} << kShardLog;

  // One name: its first definition and how many it has; with more than one, they are
  // `count` items of the shard's lists from `offset`.
  struct Entry {
    const char* name = nullptr;  // its bytes, `length` of them
    std::uint32_t length = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t offset = 0;
    [[nodiscard]] bool is(std::string_view other) const {
      return other == std::string_view(name, length);
    }
  };
  struct Shard {
    // Open addressing: 0 is free, else the entry's number + 1 and, above, 32 bits of hash.
    std::vector<std::uint64_t> slots;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> lists;
  };
  // Fills `shard` with the definitions of `parts`, run after run, whose hashes are `hashes`.
  void fill(Shard& shard, std::span<const std::vector<std::uint32_t>> parts,
            std::span<const std::uint64_t> hashes, const NameOf& name_of);

  std::vector<Shard> shards_ = std::vector<Shard>(kShards);
  // A bit per top bits of a name's hash, at least 8 bits a definition so that most names
  // that are no macro's find theirs clear: a shard sets only the bits of its own words.
  std::vector<std::uint64_t> sketch_ = std::vector<std::uint64_t>(kShards);
  unsigned sketch_shift_ = 64 - 2 * kShardLog;
  std::uint32_t size_ = 0;
};

}  // namespace corvane::reader
