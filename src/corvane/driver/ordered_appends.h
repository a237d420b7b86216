// The writer's side of a run that scans sources ahead: each source's lines are appended to
// the intermediate file in command-line order, several sources with one system call where
// they are ready together, and every message comes out where a run that takes one source
// at a time puts it: a source's own messages, then "can't write" if its lines are lost,
// then the next source's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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
  // Appends to `file`, counting in `collected`, and shows messages on `err`. Throws
  // std::bad_alloc when its room for the sources held can't be had; afterwards nothing it
  // does allocates.
  OrderedAppends(IntermediateFile& file, CollectedNames& collected, ByteSink& err);

  OrderedAppends(const OrderedAppends&) = delete;
  OrderedAppends& operator=(const OrderedAppends&) = delete;

  // Takes the next source in command-line order: its `messages`, and its `lines` with the
  // `definitions` among them (none for a source that could not be loaded), to be shown and
  // appended after those of the sources before it. May append them, and those held
  // before, at once. Never fails.
  void add(std::string messages, std::string lines, int definitions);

  // Appends every source's lines held and shows every message held. Call it before anything
  // else is written to `err` or `file`, before waiting for the next source, and at the end.
  // Never fails.
  void flush();

 private:
  struct Pending {
    std::string messages;
    std::string lines;
    int definitions = 0;
  };

  IntermediateFile& file_;
  CollectedNames& collected_;
  ByteSink& err_;
  std::vector<Pending> pending_;         // room for as many as are ever held
  std::vector<std::string_view> views_;  // their lines, as flush() hands them on
  std::size_t pending_bytes_ = 0;
};

}  // namespace corvane
