#include "corvane_graph/lsp/session.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/lsp/uri.h"
#include "corvane_graph/workspace/inputs.h"
#include "corvane_graph/workspace/loader.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/folder_watch.h"
#include "platform/input_files.h"
#include "platform/real_path.h"

namespace corvane::lsp {

void Session::start_indexing() {
  if (indexer_.joinable()) return;
  if (client_watches_) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("jsonrpc");
    w.String("2.0");
    put_field(w, "id", "corvane-" + std::to_string(next_request_++));
    put_field(w, "method", "client/registerCapability");
    w.Key("params");
    w.StartObject();
    w.Key("registrations");
    w.StartArray();
    w.StartObject();
    put_field(w, "id", "corvane-watch");
    put_field(w, "method", "workspace/didChangeWatchedFiles");
    w.Key("registerOptions");
    w.StartObject();
    w.Key("watchers");
    w.StartArray();
    for (const char* glob : {"**/*.c", "**/*.h"}) {
      w.StartObject();
      put_field(w, "globPattern", glob);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    w.EndArray();
    w.EndObject();
    w.EndObject();
    out_.send({buffer.GetString(), buffer.GetSize()});
  }
  if (client_progress_) {
    progress_request_ = "corvane-" + std::to_string(next_request_++);
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("jsonrpc");
    w.String("2.0");
    put_field(w, "id", progress_request_);
    put_field(w, "method", "window/workDoneProgress/create");
    w.Key("params");
    w.StartObject();
    put_field(w, "token", kProgressToken);
    w.EndObject();
    w.EndObject();
    out_.send({buffer.GetString(), buffer.GetSize()});
  }
  indexer_ = std::thread([this] { index_workspace(); });
  if (!client_watches_) watcher_ = std::thread([this] { watch_folders(); });
}

void Session::watch_folders() {
  std::vector<std::string> roots;
  for (const Folder& folder : folders_) roots.push_back(folder.real);
  if (roots.empty()) return;
  Result<std::unique_ptr<FolderWatch>> watch = FolderWatch::start(roots);
  if (!watch.ok()) {
    log(2, "not watching the workspace for changes: " + watch.error().text);
    return;
  }
  if ((*watch)->unwatched() > 0) {
    log(2, std::to_string((*watch)->unwatched()) +
               " folders not watched for changes: the system's limit of watches is reached");
  }
  while (!stopping_.load()) {
    Result<std::vector<std::string>> changed = (*watch)->wait(100);
    if (!changed.ok()) {
      log(2, "watching the workspace stopped: " + changed.error().text);
      return;
    }
    std::unordered_set<std::string> seen;
    for (const std::string& path : *changed) {
      if (!is_source_name(path) || !seen.insert(path).second) continue;
      for (std::uint32_t i = 0; i < folders_.size(); ++i) {
        if (!is_inside(path, folders_[i].real)) continue;
        index_from_disk({path, i});
        break;
      }
    }
  }
}

void Session::stop_indexing() {
  stopping_.store(true);
  {
    const std::lock_guard lock(progress_mutex_);
    progress_cv_.notify_all();
  }
  {
    const std::lock_guard lock(index_mutex_);
    reload_cv_.notify_all();
  }
  if (indexer_.joinable()) indexer_.join();
  if (watcher_.joinable()) watcher_.join();
}

void Session::index_workspace() {
  read_workspace(true);
  for (;;) {
    std::vector<std::shared_ptr<const WorkspaceState>> retired;
    {
      std::unique_lock lock(index_mutex_);
      reload_cv_.wait(lock,
                      [&] { return reload_wanted_ || !retired_.empty() || stopping_.load(); });
      if (stopping_.load()) return;
      retired.swap(retired_);
      if (!reload_wanted_) continue;  // the states an edit replaced go, outside the lock
      reload_wanted_ = false;
    }
    retired.clear();
    read_workspace(false);
  }
}

void Session::read_workspace(bool first) {
  const auto began = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(index_mutex_);
    reading_ = true;
    changed_meanwhile_.clear();
  }
  // The progress token may be used once the client has made it: the reading waits for the
  // client's answer, which comes through the message loop, unless a request there waits for
  // this reading (it would hold the answer back). Until the answer has come, no progress is
  // sent; once it has, the reading's "begin" goes first.
  if (client_progress_) {
    std::unique_lock lock(progress_mutex_);
    progress_cv_.wait_for(lock, std::chrono::seconds(5), [&] {
      return progress_answered_ || answer_waiting_ || stopping_.load();
    });
  }
  bool begun = false;
  const auto token_made = [&] {
    if (!client_progress_) return false;
    const std::lock_guard lock(progress_mutex_);
    return progress_answered_;
  };
  const auto put = [&](std::string_view kind, std::string_view message,
                       std::optional<std::uint32_t> percentage) {
    notify("$/progress", [&](JsonWriter& w) {
      w.StartObject();
      put_field(w, "token", kProgressToken);
      w.Key("value");
      w.StartObject();
      put_field(w, "kind", kind);
      if (kind == "begin") put_field(w, "title", "Indexing");
      put_field(w, "message", message);
      if (percentage) {
        w.Key("percentage");
        w.Uint(*percentage);
      }
      w.EndObject();
      w.EndObject();
    });
  };
  const auto send_progress = [&](std::string_view kind, std::string_view message,
                                 std::optional<std::uint32_t> percentage) {
    if (!begun) {
      if (kind == "end" || !token_made()) return;
      begun = true;
      if (kind != "begin") put("begin", message, percentage);
    }
    put(kind, message, percentage);
  };
  // A reading after the first tells the client too: it may take a while on a large tree.
  send_progress("begin", first ? "listing the workspace folders" : "reading the workspace again",
                0);
  const std::size_t jobs = pipeline::thread_count_from_environment();
  StringSink messages;  // what the reading reports goes to the client's log
  InputCollector collector(jobs, messages, walk_rules_);
  std::vector<std::string> roots;
  roots.reserve(folders_.size());
  for (const Folder& folder : folders_) roots.push_back(folder.real);
  collector.add(roots);
  if (first) {
    for (const std::string& folder : collector.cut()) {
      show(2, "only part of " + folder + " is read: it holds more than " +
                  std::to_string(walk_rules_.max_files) + " C files or " +
                  std::to_string(walk_rules_.max_bytes >> 20) +
                  " MiB of them (initializationOptions.maxFiles and maxBytes raise the bounds)");
    }
    if (collector.other_mounts() > 0) {
      log(3, std::to_string(collector.other_mounts()) +
                 " directories mounted from other file systems are left out");
    }
  }
  // A link out of the workspace is not followed: each file is taken by its real path.
  std::vector<InputPath> paths;
  for (const InputPath& listed : collector.paths()) {
    if (!listed.skipped.empty()) continue;
    Result<std::string> real = real_path(listed.path);
    if (!real.ok()) continue;
    const bool inside = std::any_of(folders_.begin(), folders_.end(),
                                    [&](const Folder& f) { return is_inside(*real, f.real); });
    if (!inside) continue;
    InputPath path = listed;
    path.path = std::move(*real);
    paths.push_back(std::move(path));
  }
  const std::string total = std::to_string(paths.size());
  if (first) {
    std::uint64_t bytes = 0;
    for (const InputPath& path : paths) bytes += path.size;
    std::string where;
    for (const Folder& folder : folders_) where += (where.empty() ? "" : ", ") + folder.real;
    log(3, "reading " + total + " files (" + std::to_string(bytes >> 20) + " MiB) below " + where);
  }
  std::uint32_t shown = 0;
  std::size_t done = 0;
  const TextOverlay overlay = [this](const std::string& path) -> std::optional<std::string> {
    const std::lock_guard lock(index_mutex_);
    const auto it = open_.find(path);
    if (it == open_.end()) return std::nullopt;
    return it->second;
  };
  std::shared_ptr<const WorkspaceState> state;
  try {
    ReadReport report{
        .err = messages, .progress = false, .err_is_terminal = false, .clock = {}, .on_file = {}};
    report.on_file = [&] {
      if (stopping_.load()) throw IndexingStopped{};
      ++done;
      const auto percent = static_cast<std::uint32_t>(done * 100 / paths.size());
      if (percent != shown) {
        shown = percent;
        send_progress("report", std::to_string(done) + "/" + total + " files", percent);
      }
    };
    state = load_workspace(paths, collector.taken(), settings_, jobs, std::move(report), overlay,
                           index_path_);
  } catch (const IndexingStopped&) {
    return;
  }
  for (std::string_view text = messages.str(); !text.empty();) {
    const std::size_t end = text.find('\n');
    log(2, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::vector<std::string> changed;
  {
    const std::lock_guard lock(index_mutex_);
    workspace_ = state;
    reading_ = false;
    state_cv_.notify_all();
    changed.assign(changed_meanwhile_.begin(), changed_meanwhile_.end());
    changed_meanwhile_.clear();
  }
  // What changed while the files were read is read again now, on the new state.
  for (const std::string& path : changed) {
    for (std::uint32_t i = 0; i < folders_.size(); ++i) {
      if (is_inside(path, folders_[i].real)) {
        index_from_disk({path, i});
        break;
      }
    }
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  const std::string summary =
      "indexed " + total + " files in " + std::to_string(took.count()) + " ms";
  send_progress("end", summary, std::nullopt);
  log(3, summary);
}

}  // namespace corvane::lsp
