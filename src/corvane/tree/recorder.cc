#include "corvane/tree/recorder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "texts/messages.h"

namespace corvane {
namespace {

// The first room a recording's text or its cuts take.
constexpr std::size_t kFirstRoom = std::size_t{4} << 10;

// Returns the capacity to grow one that holds `capacity` to so that it holds `needed`:
// doubling, at least kFirstRoom, at most `ceiling` unless `needed` is more.
std::size_t grown(std::size_t capacity, std::size_t needed, std::size_t ceiling) {
  return std::max(needed, std::min(std::max(capacity * 2, kFirstRoom), ceiling));
}

}  // namespace

Recorder::Recorder(std::size_t limit, const Reserve& reserve)
    // The cuts are kept as 32-bit offsets into the text.
    : limit_(std::min<std::size_t>(limit, std::numeric_limits<std::uint32_t>::max())),
      reserve_(reserve) {}

void Recorder::make_room(std::size_t text_bytes, std::size_t cut_count) {
  std::vector<std::uint32_t>& cuts = recorded_.cuts;
  constexpr std::size_t kCutSize = sizeof(std::uint32_t);
  // Returns the part of the limit that `used` bytes leave.
  const auto left = [this](std::size_t used) { return used < limit_ ? limit_ - used : 0; };
  std::size_t text_room = room_;
  std::size_t cut_room = cuts.capacity();
  // Each grows into what the other leaves of the limit.
  if (text_bytes > text_room - recorded_.size) {
    text_room = grown(text_room, recorded_.size + text_bytes, left(cut_room * kCutSize));
  }
  if (cut_count > cut_room - cuts.size()) {
    cut_room = grown(cut_room, cuts.size() + cut_count, left(text_room) / kCutSize);
  }
  if (text_room > limit_ || cut_room > left(text_room) / kCutSize) throw RecordingFull();
  const std::size_t held = text_room + cut_room * kCutSize;
  if (held > granted_) {
    if (!reserve_(held - granted_)) throw RecordingFull();
    granted_ = held;
  }
  if (text_room != room_) {
    auto bytes = std::make_unique_for_overwrite<char[]>(text_room);
    if (recorded_.size != 0) std::memcpy(bytes.get(), recorded_.bytes.get(), recorded_.size);
    recorded_.bytes = std::move(bytes);
    room_ = text_room;
  }
  cuts.reserve(cut_room);
}

RecordedTrees record_roots(const NameNode* first, const NameNode* end, int nest, WorkBuffers& work,
                           std::size_t limit, const Reserve& reserve) {
  Recorder recorder(limit, reserve);
  RecordedTrees& recorded = recorder.recorded();
  recorded.rest = first;
  std::size_t text_mark = 0;
  std::size_t cut_mark = 0;
  // The root that did not fit is dropped whole.
  auto drop_partial_root = [&] {
    recorded.size = text_mark;
    recorded.cuts.resize(cut_mark);
  };
  try {
    while (recorded.rest != end) {
      text_mark = recorded.size;
      cut_mark = recorded.cuts.size();
      const NameNode* const following = recorded.rest->next;
      try {
        print_roots(recorded.rest, following, nest, work, recorder,
                    [&recorder] { recorder.cut(); });
      } catch (const RecordingFull&) {
        // The roots after it may still fit in what is left.
        drop_partial_root();
        recorded.skipped.push_back({static_cast<std::uint32_t>(text_mark), recorded.rest});
      }
      recorded.rest = following;
    }
  } catch (const std::bad_alloc&) {
    drop_partial_root();
  }
  return std::move(recorded);
}

void replay(const RecordedTrees& recorded, ByteSink& out, ByteSink& err,
            const PrintRoot& print_root) {
  const std::string_view text = recorded.text();
  std::size_t at = 0;
  auto cut = recorded.cuts.begin();
  // Writes the text up to offset `to`, with the cuts that lie there or before.
  auto write_to = [&](std::size_t to) {
    for (; cut != recorded.cuts.end() && *cut <= to; ++cut) {
      out.write(text.substr(at, *cut - at));
      err.write(messages::kNestTooDeep);
      at = *cut;
    }
    out.write(text.substr(at, to - at));
    at = to;
  };
  for (const RecordedTrees::Skipped& skipped : recorded.skipped) {
    write_to(skipped.at);
    print_root(skipped.root);
  }
  write_to(text.size());
}

}  // namespace corvane
