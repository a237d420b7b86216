#include "corvane_graph/lsp/session.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/input_files.h"
#include "platform/real_path.h"

namespace corvane::lsp {

std::shared_ptr<const WorkspaceState> Session::current() const {
  const std::lock_guard lock(index_mutex_);
  return workspace_;
}

std::shared_ptr<const WorkspaceState> Session::current_for_answer() const {
  if (std::shared_ptr<const WorkspaceState> now = current();
      now || gave_up_waiting_ || !indexer_.joinable()) {
    return now;
  }
  {
    // The reading must not wait for the client's answer to the progress token, which this
    // thread would read only after this wait.
    const std::lock_guard progress(progress_mutex_);
    answer_waiting_ = true;
    progress_cv_.notify_all();
  }
  std::unique_lock lock(index_mutex_);
  // Later requests do not wait again: the reading is long, and they get empty answers.
  gave_up_waiting_ = !state_cv_.wait_for(lock, kFirstReadingWait,
                                         [&] { return workspace_ != nullptr || stopping_.load(); });
  return workspace_;
}

void Session::index_text(const Place& place, std::optional<std::string_view> text) {
  for (;;) {
    std::shared_ptr<const WorkspaceState> state;
    {
      const std::lock_guard lock(index_mutex_);
      // A reading of the whole workspace under way may have read the file before this
      // change: it is read again once that reading is in place.
      if (reading_) changed_meanwhile_.insert(place.path);
      state = workspace_;
    }
    if (!state) return;  // the first reading takes the open documents' texts
    WorkspaceState::Changed changed = state->with_file(place.path, text, settings_);
    const std::lock_guard lock(index_mutex_);
    if (workspace_ != state) continue;  // another state came in meanwhile: change that one
    if (changed.change == WorkspaceState::Change::kRead) {
      workspace_ = std::move(changed.state);
      // The indexing thread lets the state before go, unless it is reading the workspace.
      if (!reading_) {
        retired_.push_back(std::move(state));
        reload_cv_.notify_all();
      }
    } else {
      // A changed directive may change every file that sees it: all are read again, in
      // the background, and the answers come from the state before until then.
      reload_wanted_ = true;
      reload_cv_.notify_all();
    }
    return;
  }
}

void Session::index_from_disk(const Place& place) {
  {
    const std::lock_guard lock(index_mutex_);
    if (open_.contains(place.path)) return;
  }
  std::optional<WholeFile> file;
  // A link that leads out of the workspace is never read.
  const Result<std::string> real = real_path(place.path);
  if (real.ok() && is_inside(*real, folders_[place.folder].real)) {
    Result<WholeFile> read = read_whole_file(*real);
    if (read.ok() && read->contents.size <= UINT32_MAX) file = std::move(*read);
  }
  if (file) {
    index_text(place, file->contents.bytes());
  } else {
    index_text(place, std::nullopt);
  }
}

void Session::did_open(const Json& params) {
  const Json& item = member(params, "textDocument");
  const Place place = place_of(string_member(item, "uri"));
  Document& doc = documents_[place.path];
  doc.text = string_member(item, "text");
  doc.place = place;
  {
    const std::lock_guard lock(index_mutex_);
    open_[place.path] = doc.text;
  }
  index_text(place, doc.text);
}

void Session::did_change(const Json& params) {
  const Place place = document_place(params);
  const auto it = documents_.find(place.path);
  if (it == documents_.end())
    throw ProtocolError(ErrorCode::kInvalidParams, "not open: " + place.path);
  std::string& text = it->second.text;
  const Json& changes = member(params, "contentChanges");
  if (!changes.IsArray())
    throw ProtocolError(ErrorCode::kInvalidParams, "contentChanges is not an array");
  for (const Json& change : changes.GetArray()) {
    const std::string_view replacement = string_member(change, "text");
    const Json* range = optional_member(change, "range");
    if (range == nullptr) {
      text = replacement;
      continue;
    }
    const Range r = range_value(*range);
    const LineIndex lines(text);
    const std::size_t start = lines.offset_of(r.start, encoding_);
    const std::size_t end = std::max(start, lines.offset_of(r.end, encoding_));
    text.replace(start, end - start, replacement);
  }
  {
    const std::lock_guard lock(index_mutex_);
    open_[place.path] = text;
  }
  index_text(place, text);
}

void Session::did_close(const Json& params) {
  const Place place = document_place(params);
  documents_.erase(place.path);
  {
    const std::lock_guard lock(index_mutex_);
    open_.erase(place.path);
  }
  // What the disk holds counts again.
  index_from_disk(place);
}

void Session::did_change_watched_files(const Json& params) {
  const Json& changes = member(params, "changes");
  if (!changes.IsArray()) throw ProtocolError(ErrorCode::kInvalidParams, "changes is not an array");
  for (const Json& change : changes.GetArray()) {
    const std::string_view uri = string_member(change, "uri");
    std::optional<Place> place;
    try {
      place = place_of(uri);
    } catch (const ProtocolError&) {
      continue;  // outside the workspace, or gone with its folder
    }
    if (!is_source_name(place->path)) continue;
    index_from_disk(*place);
  }
}

}  // namespace corvane::lsp
