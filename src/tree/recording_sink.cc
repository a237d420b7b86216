#include "tree/recording_sink.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "driver/messages.h"

namespace corvane {
namespace {

// The buffer of a recording sink: cuts hand its bytes on long before it fills up.
constexpr std::size_t kStaging = std::size_t{16} << 10;

// The first room a recording's text or its cuts take.
constexpr std::size_t kFirstRoom = std::size_t{4} << 10;

// Returns the capacity to grow one that holds `capacity` to so that it holds `needed`:
// doubling, at least kFirstRoom, at most `ceiling` unless `needed` is more.
std::size_t grown(std::size_t capacity, std::size_t needed, std::size_t ceiling) {
  return std::max(needed, std::min(std::max(capacity * 2, kFirstRoom), ceiling));
}

}  // namespace

RecordingSink::RecordingSink(std::size_t limit, const Reserve& reserve)
    : ByteSink(kStaging),
      // The cuts are kept as 32-bit offsets into the text.
      limit_(std::min<std::size_t>(limit, std::numeric_limits<std::uint32_t>::max())),
      reserve_(reserve) {}

void RecordingSink::cut() {
  flush();
  make_room(0, 1);
  recorded_.cuts.push_back(static_cast<std::uint32_t>(recorded_.text.size()));
}

bool RecordingSink::drain(std::span<const char> bytes) {
  make_room(bytes.size(), 0);
  recorded_.text.append(bytes.data(), bytes.size());
  return true;
}

void RecordingSink::make_room(std::size_t text_bytes, std::size_t cut_count) {
  std::string& text = recorded_.text;
  std::vector<std::uint32_t>& cuts = recorded_.cuts;
  constexpr std::size_t kCutSize = sizeof(std::uint32_t);
  // Returns the part of the limit that `used` bytes leave.
  const auto left = [this](std::size_t used) { return used < limit_ ? limit_ - used : 0; };
  std::size_t text_room = text.capacity();
  std::size_t cut_room = cuts.capacity();
  // Each grows into what the other leaves of the limit.
  if (text_bytes > text_room - text.size()) {
    text_room = grown(text_room, text.size() + text_bytes, left(cut_room * kCutSize));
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
  text.reserve(text_room);
  cuts.reserve(cut_room);
}

RecordedTrees record_roots(const NameNode* first, const NameNode* end, int nest, WorkBuffers& work,
                           std::size_t limit, const Reserve& reserve) {
  RecordedTrees result;
  result.rest = first;
  try {
    RecordingSink sink(limit, reserve);
    RecordedTrees& recorded = sink.recorded();
    recorded.rest = first;
    std::size_t text_mark = 0;
    std::size_t cut_mark = 0;
    // The root that did not fit is dropped whole; what the sink still buffers is its own.
    auto drop_partial_root = [&] {
      recorded.text.resize(text_mark);
      recorded.cuts.resize(cut_mark);
    };
    try {
      while (recorded.rest != end) {
        text_mark = recorded.text.size();
        cut_mark = recorded.cuts.size();
        const NameNode* const following = recorded.rest->next;
        print_roots(recorded.rest, following, nest, work, sink, [&sink] { sink.cut(); });
        sink.flush();
        recorded.rest = following;
      }
    } catch (const RecordingFull&) {
      drop_partial_root();
    } catch (const std::bad_alloc&) {
      drop_partial_root();
    }
    result = std::move(recorded);
  } catch (const std::bad_alloc&) {
    // Not even the sink's buffer: nothing is recorded.
  }
  return result;
}

void replay(const RecordedTrees& recorded, ByteSink& out, ByteSink& err) {
  const std::string_view text(recorded.text);
  std::size_t at = 0;
  for (const std::uint32_t cut : recorded.cuts) {
    out.write(text.substr(at, cut - at));
    err.write(messages::kNestTooDeep);
    at = cut;
  }
  out.write(text.substr(at));
}

}  // namespace corvane
