#include "corvane_graph/lsp/session.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/lsp/file_scan.h"
#include "corvane_graph/lsp/uri.h"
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
  if (indexer_.joinable()) indexer_.join();
  if (watcher_.joinable()) watcher_.join();
}

void Session::index_workspace() {
  const auto began = std::chrono::steady_clock::now();
  // The progress token may be used once the client has made it.
  bool progress = false;
  if (client_progress_) {
    std::unique_lock lock(progress_mutex_);
    progress = progress_cv_.wait_for(lock, std::chrono::seconds(5), [&] {
      return progress_answered_ || stopping_.load();
    }) && !stopping_.load();
  }
  const auto send_progress = [&](std::string_view kind, std::string_view message,
                                 std::optional<std::uint32_t> percentage) {
    if (!progress) return;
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
  send_progress("begin", "listing the workspace folders", 0);
  std::vector<Place> places;
  for (std::uint32_t i = 0; i < folders_.size() && !stopping_.load(); ++i) {
    DirectoryListing listing = list_sources(folders_[i].real);
    for (const UnreadableDirectory& dir : listing.unreadable) {
      log(2, dir.path + ": " + dir.reason.text);
    }
    for (ListedFile& file : listing.files) places.push_back({std::move(file.path), i});
  }
  // Each file is read and scanned on a worker, and put in the index here, in input order.
  struct Scanned {
    std::optional<FileScan> scan;
    std::string real;
    std::string uri;
  };
  const std::size_t jobs = pipeline::thread_count_from_environment();
  const pipeline::Window window{
      .threads = jobs == 1 ? 0 : jobs, .items = 64 * jobs, .bytes = std::size_t{64} << 20};
  const std::string total = std::to_string(places.size());
  std::size_t done = 0;
  std::uint32_t shown = 0;
  StringSink quiet;  // the jobs write no progress text
  try {
    pipeline::run_in_order(
        places.size(), window,
        [&](std::size_t index, pipeline::JobContext& job) {
          Scanned scanned;
          if (stopping_.load()) return scanned;
          // A link out of the workspace is not followed.
          Result<std::string> real = real_path(places[index].path);
          if (!real.ok() || !is_inside(*real, folders_[places[index].folder].real)) return scanned;
          scanned.real = std::move(*real);
          const Result<WholeFile> file = read_whole_file(scanned.real);
          if (!file.ok() || file->contents.size > UINT32_MAX) return scanned;
          if (!job.reserve(file->contents.size)) return scanned;
          scanned.scan = scan_text(file->contents.bytes(), encoding_);
          scanned.uri = uri_of(scanned.real, places[index].folder);
          return scanned;
        },
        [&](std::size_t index, Scanned&& scanned) {
          if (stopping_.load()) throw IndexingStopped{};
          if (scanned.scan) {
            const std::lock_guard lock(index_mutex_);
            if (!open_.contains(scanned.real)) {
              index_.update(scanned.real, std::move(scanned.uri), places[index].folder,
                            *scanned.scan);
            }
          }
          ++done;
          const auto percent = static_cast<std::uint32_t>(done * 100 / places.size());
          if (percent != shown) {
            shown = percent;
            send_progress("report", std::to_string(done) + "/" + total + " files", percent);
          }
        },
        quiet);
  } catch (const IndexingStopped&) {
    return;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  const std::string summary =
      "indexed " + total + " files in " + std::to_string(took.count()) + " ms";
  send_progress("end", summary, std::nullopt);
  log(3, summary);
}

}  // namespace corvane::lsp
