#include "corvane/driver/ordered_appends.h"

#include <span>
#include <string_view>
#include <utility>

#include "texts/messages.h"

namespace corvane {
namespace {

// Sources held before they are appended together: enough to make one system call carry
// many, few enough that the lines held stay small beside the scan's own window.
constexpr std::size_t kMaxPendingSources = 512;
constexpr std::size_t kMaxPendingBytes = std::size_t{1} << 20;

}  // namespace

void count_appended(AppendResult appended, int defined, const IntermediateFile& file,
                    CollectedNames& collected, ByteSink& err) {
  if (appended == AppendResult::kWritten) {
    collected.definitions += defined;
  } else {
    messages::say_about(err, messages::kCantWriteHead, file.path());
    collected.lines_lost = true;
  }
}

OrderedAppends::OrderedAppends(IntermediateFile& file, CollectedNames& collected, ByteSink& err)
    : file_(file), collected_(collected), err_(err) {
  pending_.reserve(kMaxPendingSources);
  views_.reserve(kMaxPendingSources);
}

void OrderedAppends::add(std::string messages, std::string lines, int definitions) {
  pending_bytes_ += messages.size() + lines.size();
  pending_.push_back({std::move(messages), std::move(lines), definitions});
  if (pending_.size() == kMaxPendingSources || pending_bytes_ >= kMaxPendingBytes) flush();
}

void OrderedAppends::flush() {
  views_.clear();
  for (const Pending& source : pending_) views_.emplace_back(source.lines);
  std::size_t shown = 0;  // the sources whose messages have been written to err_
  auto show_messages = [&](std::size_t end) {
    for (; shown < end; ++shown) err_.write(pending_[shown].messages);
  };
  std::size_t next = 0;
  while (next < pending_.size()) {
    const AppendRun run = file_.append_each(std::span(views_).subspan(next));
    for (std::size_t i = next; i < next + run.written; ++i) {
      collected_.definitions += pending_[i].definitions;
    }
    next += run.written;
    if (next == pending_.size()) break;
    // That source's messages come before the news that its lines are lost; the sources
    // after it go on from the file as it was cut back.
    show_messages(next + 1);
    count_appended(run.next, pending_[next].definitions, file_, collected_, err_);
    ++next;
  }
  show_messages(pending_.size());
  pending_.clear();
  views_.clear();
  pending_bytes_ = 0;
  err_.flush();
}

}  // namespace corvane
