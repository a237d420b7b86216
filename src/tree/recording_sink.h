// The trees of a run of roots kept in memory, with the places of their cuts, so that a
// worker thread can print them ahead and the calling thread hand them on in their turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graph/name_node.h"
#include "platform/byte_sink.h"
#include "tree/descent.h"

namespace corvane {

// What a run of roots prints: the lines for `out`, and where among them each cut's
// "nest too deep" goes to `err`.
struct RecordedTrees {
  std::string text;                 // the bytes of the recorded roots' trees
  std::vector<std::uint32_t> cuts;  // ascending offsets in `text`, one per cut
  const NameNode* rest = nullptr;   // the first root of the run not recorded, or the run's end
};

// Thrown by a RecordingSink when its recording would pass its limit or no more room is granted.
class RecordingFull final : public std::exception {
 public:
  const char* what() const noexcept override { return "recording full"; }
};

// Asks for room for `bytes` more; returns false when none will be granted.
using Reserve = std::function<bool(std::size_t bytes)>;

// A sink that keeps what is written in a RecordedTrees, asking `reserve` for the memory
// before its text or its list of cuts grows.
class RecordingSink final : public ByteSink {
 public:
  // Returns a sink that holds at most `limit` bytes of text and cuts together; `reserve`
  // must outlive it.
  RecordingSink(std::size_t limit, const Reserve& reserve);

  // Notes a cut at the end of what has been written so far. Throws RecordingFull or
  // std::bad_alloc when it does not fit.
  void cut();

  // Returns the recording; the sink must not be written afterwards.
  RecordedTrees& recorded() { return recorded_; }

 protected:
  // Appends `bytes` to the text. Throws RecordingFull or std::bad_alloc when they do not fit.
  bool drain(std::span<const char> bytes) override;

 private:
  // Makes room for `bytes` more of text and cuts; throws as drain does.
  void make_room(std::size_t text_bytes, std::size_t cut_count);

  const std::size_t limit_;
  const Reserve& reserve_;
  std::size_t granted_ = 0;  // bytes `reserve` has granted so far
  RecordedTrees recorded_;
};

// Returns the trees of the roots from `first` up to (not including) `end`, chained through
// NameNode::next, as print_roots prints them at `nest` (2 or more) with `work`, recorded in a
// RecordingSink of `limit` bytes. When the recording fills up or memory runs out, returns
// the roots before the one that did not fit, whole, and that one in `rest`. Never throws.
[[nodiscard]] RecordedTrees record_roots(const NameNode* first, const NameNode* end, int nest,
                                         WorkBuffers& work, std::size_t limit,
                                         const Reserve& reserve);

// Writes `recorded`'s text to `out` and one "nest too deep" to `err` at each of its cuts,
// in the order a printer writing them directly would. Never fails; the sinks keep their
// write failures.
void replay(const RecordedTrees& recorded, ByteSink& out, ByteSink& err);

}  // namespace corvane
