// The writer's side of a run that scans sources ahead: each source's lines are appended to
// the intermediate file in command-line order, several sources with one system call where
// they are ready together, and every message comes out where a run that takes one source
// at a time puts it: a source's own messages, then "can't write" if its lines are lost,
// then the next source's.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "bytes/byte_sink.h"
#include "platform/intermediate_file.h"

namespace corvane {

// What the sources' lines left in the intermediate file.
struct CollectedNames {
  int definitions = 0;      // the definition lines the file holds
  bool lines_lost = false;  // the lines of some source could not be written
};

// Returns the message "can't write" about `file` printed to `err` and the source's lines
// counted as lost in `collected`, or its `defined` definitions counted when `appended` says
// they all reached the file. A source whose lines are cut back or lost (kLost: the file
// could not be cut back either) counts none: lines left behind make the file read back as
// holding a definition line too many.
void count_appended(AppendResult appended, int defined, const IntermediateFile& file,
                    CollectedNames& collected, ByteSink& err);

class OrderedAppends {
 public:
  // Appends to `file`, counting in `collected`, and shows messages on `err`.
  OrderedAppends(IntermediateFile& file, CollectedNames& collected, ByteSink& err);

  OrderedAppends(const OrderedAppends&) = delete;
  OrderedAppends& operator=(const OrderedAppends&) = delete;

  // Returns the sink for the sources' messages, in command-line order: what is written to
  // it is shown on `err` once the lines of the sources before it have been appended.
  ByteSink& messages() { return messages_; }

  // Takes the lines of the source whose messages were the last written to messages(), with
  // the `definitions` among them, to be appended after those of the sources before it.
  // May append them, and those held before, at once.
  void add(std::string lines, int definitions);

  // Appends every source's lines held and shows every message held. Call it before anything
  // else is written to `err` or `file`, before waiting for the next source, and at the end.
  void flush();

 private:
  // Holds the sources' messages until their turn.
  class HeldMessages final : public ByteSink {
   public:
    explicit HeldMessages(std::string& held) : ByteSink(4096), held_(held) {}

   protected:
    bool drain(std::span<const char> bytes) override {
      held_.append(bytes.data(), bytes.size());
      return true;
    }

   private:
    std::string& held_;
  };

  struct Pending {
    std::string lines;
    int definitions = 0;
    std::size_t messages_end = 0;  // where its messages end in held_
  };

  IntermediateFile& file_;
  CollectedNames& collected_;
  ByteSink& err_;
  std::string held_;  // messages not yet shown
  HeldMessages messages_{held_};
  std::vector<Pending> pending_;
  std::size_t pending_bytes_ = 0;
};

}  // namespace corvane
