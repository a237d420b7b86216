#include "corvane/table/name_index.h"
#include "pipeline/run_parts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace corvane {
namespace {

// Below this many definitions a thread, more threads cost more than they save.
constexpr std::size_t kDefinitionsPerThread = std::size_t{1} << 15;

// Returns a power of two at least twice `entries`, so that probe runs stay short.
std::size_t slot_count(std::size_t entries) {
  std::size_t n = 16;
  while (n < 2 * entries) n *= 2;
  return n;
}

}  // namespace

NameIndex::NameIndex(std::span<NameNode* const> definitions, std::size_t threads)
    : definitions_(definitions), mask_(slot_count(definitions.size()) - 1) {
  static_assert(kMaxName < 256, "a name's length fits in the low byte of a slot's check");
  if (definitions.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  const std::size_t size = mask_ + 1;
  slots_ = std::make_unique_for_overwrite<Slot[]>(size);
  const std::size_t regions =
      std::clamp<std::size_t>(definitions.size() / kDefinitionsPerThread, 1, threads);
  if (regions == 1) {
    std::memset(slots_.get(), 0, size * sizeof(Slot));
    insert_all();
    return;
  }
  // Each thread owns a region of the slots and inserts, in slot order, the definitions
  // whose home slots lie in it; those whose probe would leave the region are inserted
  // afterwards here, in slot order, probing on. Every probe run then holds each name once,
  // as its first definition, whichever thread put it there: the lookups are those of an
  // index built by one thread.
  const auto hash_storage = std::make_unique_for_overwrite<std::uint64_t[]>(definitions.size());
  const std::span<std::uint64_t> hashes(hash_storage.get(), definitions.size());
  std::vector<std::vector<std::size_t>> left(regions);
  // Each thread first clears its region and hashes its share of the names; all of that is
  // done before any thread inserts.
  pipeline::run_parts(regions, [&](std::size_t r) {
    const std::size_t begin = size * r / regions;
    std::memset(slots_.get() + begin, 0, (size * (r + 1) / regions - begin) * sizeof(Slot));
    const std::size_t last = definitions.size() * (r + 1) / regions;
    for (std::size_t k = definitions.size() * r / regions; k < last; ++k) {
      hashes[k] = hash_name(definitions[k]->name);
    }
  });
  pipeline::run_parts(regions, [&](std::size_t r) {
    left[r] = insert_homed(hashes, size * r / regions, size * (r + 1) / regions);
  });
  // The places left over, merged in slot order.
  std::vector<std::size_t> rest;
  for (const std::vector<std::size_t>& places : left)
    rest.insert(rest.end(), places.begin(), places.end());
  std::sort(rest.begin(), rest.end());
  for (const std::size_t k : rest) (void)insert(k, hashes[k], SIZE_MAX);
}

void NameIndex::insert_all() {
  // The definitions are inserted in slot order; the home slot of each is fetched a few
  // insertions ahead, as most of them miss the caches.
  constexpr std::size_t kAhead = 16;
  std::array<std::uint64_t, kAhead> hashes{};
  const std::size_t n = definitions_.size();
  for (std::size_t k = 0; k < std::min(n, kAhead); ++k) {
    hashes[k] = hash_name(definitions_[k]->name);
    prefetch(hashes[k]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t hash = hashes[k % kAhead];
    if (k + kAhead < n) {
      hashes[k % kAhead] = hash_name(definitions_[k + kAhead]->name);
      prefetch(hashes[k % kAhead]);
    }
    (void)insert(k, hash, SIZE_MAX);
  }
}

std::vector<std::size_t> NameIndex::insert_homed(std::span<const std::uint64_t> hashes,
                                                 std::size_t begin, std::size_t end) {
  std::vector<std::size_t> left;
  for (std::size_t k = 0; k < hashes.size(); ++k) {
    const std::size_t home = hashes[k] & mask_;
    if (home < begin || home >= end) continue;
    if (!insert(k, hashes[k], end & mask_)) left.push_back(k);
  }
  return left;
}

bool NameIndex::insert(std::size_t place, std::uint64_t hash, std::size_t stop_at) {
  const std::string_view name = definitions_[place]->name;
  const std::uint32_t check = check_of(hash, name.size());
  // A later definition of a name already held never replaces the first.
  bool stopped = false;
  Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
    if (i == stop_at) return stopped = true;
    const Slot& probed = slots_[i];
    return probed.place == 0 ||
           (probed.check == check && std::memcmp(probed.name, name.data(), name.size()) == 0);
  })];
  if (stopped) return false;
  if (slot.place == 0) slot = {name.data(), check, static_cast<std::uint32_t>(place + 1)};
  return true;
}

NameNode* NameIndex::find(std::string_view name, std::uint64_t hash) const {
  if (name.size() > kMaxName) return nullptr;  // no definition's name is that long
  const std::uint32_t check = check_of(hash, name.size());
  const Slot& slot = slots_[probe_slots(hash, mask_, [&](std::size_t i) {
    const Slot& probed = slots_[i];
    return probed.place == 0 ||
           (probed.check == check && std::memcmp(probed.name, name.data(), name.size()) == 0);
  })];
  return slot.place == 0 ? nullptr : definitions_[slot.place - 1];
}

}  // namespace corvane
