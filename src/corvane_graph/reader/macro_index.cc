#include "corvane_graph/reader/macro_index.h"

#include <algorithm>
#include <bit>

#include "pipeline/run_parts.h"

namespace corvane::reader {
namespace {

// Below this many definitions a part is not worth a thread of its own.
constexpr std::uint32_t kDefinitionsPerPart = std::uint32_t{1} << 15;

}  // namespace

void MacroIndex::build(std::uint32_t count, const NameOf& name_of, std::size_t threads) {
  shards_.assign(kShards, Shard());
  const unsigned sketch_log = std::clamp<unsigned>(
      static_cast<unsigned>(std::bit_width(std::uint64_t{count} * 8)), 2 * kShardLog, 30);
  sketch_shift_ = 64 - sketch_log;
  sketch_.assign((std::size_t{1} << sketch_log) / 64, 0);
  size_ = count;
  // First the definitions are sorted by shard in `parts` runs of them, each run's in order;
  // then each shard takes its definitions run after run: in definition order.
  const std::size_t parts = std::clamp<std::size_t>(
      std::min<std::size_t>(threads, count / kDefinitionsPerPart), 1, kShards);
  std::vector<std::vector<std::vector<std::uint32_t>>> by_part(
      parts, std::vector<std::vector<std::uint32_t>>(kShards));
  // Each definition's hash, made once: a part writes those of its own run.
  std::vector<std::uint64_t> hashes(count);
  pipeline::run_parts(parts, [&](std::size_t p) {
    const auto begin = static_cast<std::uint32_t>(count * p / parts);
    const auto end = static_cast<std::uint32_t>(count * (p + 1) / parts);
    for (std::uint32_t d = begin; d < end; ++d) {
      hashes[d] = hash_of(name_of(d));
      by_part[p][hashes[d] >> (64 - kShardLog)].push_back(d);
    }
  });
  pipeline::run_parts(parts, [&](std::size_t p) {
    std::vector<std::vector<std::uint32_t>> runs(parts);
    for (std::size_t s = p; s < kShards; s += parts) {
      for (std::size_t q = 0; q < parts; ++q) runs[q] = std::move(by_part[q][s]);
      fill(shards_[s], runs, hashes, name_of);
      for (std::vector<std::uint32_t>& run : runs) run = {};
    }
  });
}

void MacroIndex::fill(Shard& shard, std::span<const std::vector<std::uint32_t>> parts,
                      std::span<const std::uint64_t> hashes, const NameOf& name_of) {
  std::size_t total = 0;
  for (const std::vector<std::uint32_t>& part : parts) total += part.size();
  if (total == 0) return;
  // At most two thirds full, fewer where names are defined more than once.
  const std::size_t capacity = std::bit_ceil(total + total / 2 + 1);
  const std::size_t mask = capacity - 1;
  shard.slots.assign(capacity, 0);
  // The entry of each definition, in the order they come.
  std::vector<std::uint32_t> entry_of;
  entry_of.reserve(total);
  for (const std::vector<std::uint32_t>& part : parts) {
    for (const std::uint32_t d : part) {
      const std::string_view name = name_of(d);
      const std::uint64_t hash = hashes[d];
      const std::uint64_t check = (hash >> 20) << 32;
      for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = shard.slots[at];
        if (slot == 0) {
          shard.slots[at] = check | (shard.entries.size() + 1);
          entry_of.push_back(static_cast<std::uint32_t>(shard.entries.size()));
          shard.entries.push_back({name.data(), static_cast<std::uint32_t>(name.size()), d, 1, 0});
          break;
        }
        if ((slot & ~std::uint64_t{UINT32_MAX}) == check) {
          Entry& entry = shard.entries[(slot & UINT32_MAX) - 1];
          if (entry.is(name)) {
            ++entry.count;
            entry_of.push_back(static_cast<std::uint32_t>((slot & UINT32_MAX) - 1));
            break;
          }
        }
      }
      const std::uint64_t bit = hash >> sketch_shift_;
      sketch_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
  // The lists of the names defined more than once, each in definition order.
  std::size_t listed = 0;
  for (Entry& entry : shard.entries) {
    if (entry.count < 2) continue;
    entry.offset = static_cast<std::uint32_t>(listed);
    listed += entry.count;
  }
  shard.lists.resize(listed);
  std::vector<std::uint32_t> filled(shard.entries.size(), 0);
  std::size_t k = 0;
  for (const std::vector<std::uint32_t>& part : parts) {
    for (const std::uint32_t d : part) {
      const std::uint32_t e = entry_of[k++];
      const Entry& entry = shard.entries[e];
      if (entry.count > 1) shard.lists[entry.offset + filled[e]++] = d;
    }
  }
  shard.entries.shrink_to_fit();
}

std::span<const std::uint32_t> MacroIndex::of(std::string_view name) const {
  const std::uint64_t hash = hash_of(name);
  const Shard& shard = shards_[hash >> (64 - kShardLog)];
  if (shard.slots.empty()) return {};
  const std::size_t mask = shard.slots.size() - 1;
  const std::uint64_t check = (hash >> 20) << 32;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = shard.slots[at];
    if (slot == 0) return {};
    if ((slot & ~std::uint64_t{UINT32_MAX}) != check) continue;
    const Entry& entry = shard.entries[(slot & UINT32_MAX) - 1];
    if (!entry.is(name)) continue;
    if (entry.count == 1) return {&entry.first, 1};
    return {shard.lists.data() + entry.offset, entry.count};
  }
}

}  // namespace corvane::reader
