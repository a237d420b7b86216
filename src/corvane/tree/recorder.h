// The trees of a run of roots kept in memory, with the places of their cuts, so that a
// worker thread can print them ahead and the calling thread hand them on in their turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane/table/name_node.h"
#include "corvane/tree/descent.h"

namespace corvane {

// What a run of roots prints: the lines for `out`, and where among them each cut's
// "nest too deep" goes to `err`.
struct RecordedTrees {
  // A root whose tree did not fit: it is printed directly, after the text before `at`.
  struct Skipped {
    std::uint32_t at;
    const NameNode* root;
  };

  std::unique_ptr<char[]> bytes;  // the recorded roots' trees, `size` bytes of them
  std::size_t size = 0;
  std::vector<std::uint32_t> cuts;  // ascending offsets in the text, one per cut
  std::vector<Skipped> skipped;     // ascending offsets, one per root that did not fit
  const NameNode* rest = nullptr;   // the first root of the run not recorded, or the run's end

  // Returns the recorded text. Never fails.
  std::string_view text() const { return {bytes.get(), size}; }
};

// Thrown by a Recorder when its recording would pass its limit or no more room is granted.
class RecordingFull final : public std::exception {
 public:
  const char* what() const noexcept override { return "recording full"; }
};

// Asks for room for `bytes` more; returns false when none will be granted.
using Reserve = std::function<bool(std::size_t bytes)>;

// Keeps what the descent writes in a RecordedTrees, asking `reserve` for the memory before
// its text or its list of cuts grows.
class Recorder {
 public:
  // Returns a recorder that holds at most `limit` bytes of text and cuts together;
  // `reserve` must outlive it.
  Recorder(std::size_t limit, const Reserve& reserve);

  // Appends `text`. Throws RecordingFull or std::bad_alloc when it does not fit.
  void write(std::string_view text) {
    if (text.size() > room_ - recorded_.size) make_room(text.size(), 0);
    std::memcpy(recorded_.bytes.get() + recorded_.size, text.data(), text.size());
    recorded_.size += text.size();
  }

  // Notes a cut at the end of what has been written so far. Throws as write() does.
  void cut() {
    if (recorded_.cuts.size() == recorded_.cuts.capacity()) make_room(0, 1);
    recorded_.cuts.push_back(static_cast<std::uint32_t>(recorded_.size));
  }

  // Returns the recording; the recorder must not be written afterwards.
  RecordedTrees& recorded() { return recorded_; }

 private:
  // Makes room for `text_bytes` more of text and `cut_count` more cuts; throws as write() does.
  void make_room(std::size_t text_bytes, std::size_t cut_count);

  const std::size_t limit_;
  const Reserve& reserve_;
  std::size_t granted_ = 0;  // bytes `reserve` has granted so far
  std::size_t room_ = 0;     // bytes the text's buffer holds
  RecordedTrees recorded_;
};

// Returns the trees of the roots from `first` up to (not including) `end`, chained through
// NameNode::next, as print_roots prints them at `nest` (2 or more) with `work`, recorded in a
// Recorder of `limit` bytes. A root whose tree does not fit is left out whole and listed in
// `skipped`; when memory runs out, the recording ends before the root it was printing, given
// in `rest`. Never throws.
[[nodiscard]] RecordedTrees record_roots(const NameNode* first, const NameNode* end, int nest,
                                         WorkBuffers& work, std::size_t limit,
                                         const Reserve& reserve);

// Prints one root's tree directly, for the roots a recording skipped.
using PrintRoot = std::function<void(const NameNode* root)>;

// Writes `recorded`'s text to `out` and one "nest too deep" to `err` at each of its cuts,
// with `print_root` called for each skipped root in its place, in the order a printer
// writing them directly would. Never fails; the sinks keep their write failures.
void replay(const RecordedTrees& recorded, ByteSink& out, ByteSink& err,
            const PrintRoot& print_root);

}  // namespace corvane
