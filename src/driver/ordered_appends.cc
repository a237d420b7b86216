#include "driver/ordered_appends.h"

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
    : file_(file), collected_(collected), err_(err) {}

void OrderedAppends::add(std::string lines, int definitions) {
  messages_.flush();
  pending_bytes_ += lines.size();
  pending_.push_back({std::move(lines), definitions, held_.size()});
  if (pending_.size() >= kMaxPendingSources || pending_bytes_ >= kMaxPendingBytes) flush();
}

void OrderedAppends::flush() {
  messages_.flush();
  std::vector<std::string_view> lines;
  lines.reserve(pending_.size());
  for (const Pending& source : pending_) lines.emplace_back(source.lines);
  std::size_t shown = 0;  // the bytes of held_ written to err_
  auto show_messages = [&](std::size_t end) {
    err_.write(std::string_view(held_).substr(shown, end - shown));
    shown = end;
  };
  std::size_t next = 0;
  while (next < pending_.size()) {
    const AppendRun run = file_.append_each(std::span(lines).subspan(next));
    for (std::size_t i = next; i < next + run.written; ++i) {
      collected_.definitions += pending_[i].definitions;
    }
    next += run.written;
    if (next == pending_.size()) break;
    // That source's messages come before the news that its lines are lost; the sources
    // after it go on from the file as it was cut back.
    show_messages(pending_[next].messages_end);
    count_appended(run.next, pending_[next].definitions, file_, collected_, err_);
    ++next;
  }
  show_messages(held_.size());
  held_.clear();
  pending_.clear();
  pending_bytes_ = 0;
  err_.flush();
}

}  // namespace corvane
