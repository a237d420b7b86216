// One client's session with the language server: the protocol's state, the workspace's
// state and the threads that keep it, shared by the files that implement its parts (the
// message loop in session.cc, documents and files on disk in documents.cc, the requests in
// requests.cc, the background reading and the folder watch in indexing.cc). Every answer
// comes from one WorkspaceState, the graph the command line writes with the same settings.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "corvane_graph/lsp/json.h"
#include "corvane_graph/lsp/output.h"
#include "corvane_graph/lsp/positions.h"
#include "corvane_graph/lsp/server.h"
#include "corvane_graph/lsp/site_text.h"
#include "corvane_graph/workspace/index.h"
#include "platform/input_files.h"

namespace corvane::lsp {

inline constexpr int kFunctionKind = 12;  // SymbolKind.Function
inline constexpr int kConstantKind = 14;  // SymbolKind.Constant: an object-like macro
inline constexpr std::size_t kSymbolLimit = 1000;
inline constexpr std::string_view kProgressToken = "corvane-graph/index";
// How long a request waits for the first reading of the workspace before it is answered
// from nothing.
inline constexpr std::chrono::seconds kFirstReadingWait{10};

class Answer;

// The bounds of a workspace folder's walk, which initializationOptions.maxFiles and
// maxBytes raise.
inline constexpr std::size_t kMaxFiles = 200000;
inline constexpr std::uint64_t kMaxBytes = std::uint64_t{4} << 30;

// A workspace folder: as the client names it, and as the system resolves it.
struct Folder {
  std::string client_path;  // the path of the client's URI, without a final separator
  std::string real;         // links resolved
};

// A file inside the workspace, as a request names it.
struct Place {
  std::string path;  // links resolved; the index's key
  std::uint32_t folder = 0;
};

// A document the client has open: its text is the client's, not the disk's.
struct Document {
  std::string text;
  Place place;
};

// Returns the body of an error response to the request `id` (null when it can't be
// read) with `code` and `message`.
[[nodiscard]] std::string error_body(const Json* id, ErrorCode code, std::string_view message);

// Returns the key of a request's `id` (a string or an integer) among the requests
// cancelled; empty for any other value.
[[nodiscard]] std::string request_key(const Json& id);

// Returns the key of the request that the message `body` cancels when it is a
// $/cancelRequest notification; else an empty string.
[[nodiscard]] std::string cancelled_request(std::string_view body);

// Returns true when the real path `path` is `root` or lies below it.
[[nodiscard]] bool is_inside(std::string_view path, std::string_view root);

// Returns true when `path` names a C source or header, as a folder's walk takes them.
[[nodiscard]] bool is_source_name(std::string_view path);

// The server's side of one client: read by the message loop's thread; the state is
// shared with the reading and watching threads under index_mutex_.
class Session {
 public:
  explicit Session(SettingsParser parse_settings) : parse_settings_(std::move(parse_settings)) {}

  // Reads and answers messages until exit or the end of input; returns the exit status.
  [[nodiscard]] int run();

 private:
  enum class State { kStarting, kRunning, kShutDown };

  void on_message(std::string_view body);
  void on_request(const Json& id, std::string_view method, const Json& params);
  void on_notification(std::string_view method, const Json& params);
  void on_response(const Json& id);
  void answer(JsonWriter& w, std::string_view method, const Json& params);

  // Writes a notification of `method` whose params `put_params` writes.
  template <typename PutParams>
  void notify(std::string_view method, PutParams&& put_params);
  void log(int type, std::string_view text);
  // Shows `text` to the user (window/showMessage) and logs it.
  void show(int type, std::string_view text);
  // Sends the message `text` of `type` as the notification `method`.
  void message(std::string_view method, int type, std::string_view text);

  // Handlers; each writes its result.
  void initialize(JsonWriter& w, const Json& params);
  void prepare_call_hierarchy(JsonWriter& w, const Json& params);
  friend class Answer;
  void incoming_calls(JsonWriter& w, const Json& params);
  void outgoing_calls(JsonWriter& w, const Json& params);
  void definition(JsonWriter& w, const Json& params);
  void references(JsonWriter& w, const Json& params);
  void document_symbol(JsonWriter& w, const Json& params);
  void workspace_symbol(JsonWriter& w, const Json& params);

  void did_open(const Json& params);
  void did_change(const Json& params);
  void did_close(const Json& params);
  void did_change_watched_files(const Json& params);

  // Returns the place of the file that `uri` names; throws InvalidParams when it is no
  // file: URI or lies outside every workspace folder.
  [[nodiscard]] Place place_of(std::string_view uri) const;
  [[nodiscard]] Place document_place(const Json& params) const;
  // Returns the URI that the client knows the indexed file `path` by.
  [[nodiscard]] std::string uri_of(const std::string& path, std::uint32_t folder) const;
  // Returns the workspace folder that holds the real path `path`.
  [[nodiscard]] std::optional<std::uint32_t> folder_of(std::string_view path) const;
  // Returns the text of the file at `path`: the client's where it is open, else the disk's.
  [[nodiscard]] std::string text_of(const std::string& path) const;
  // Returns the text of the file at `path` as `state` was read from it, for the places of
  // its names; kept for later answers while the state stays (this thread only).
  [[nodiscard]] std::shared_ptr<const SiteText> site_text(
      const std::shared_ptr<const WorkspaceState>& state, const std::string& path) const;
  // The function a position names: the definition there, or the one a call there binds to.
  [[nodiscard]] std::optional<FunctionId> function_at(Answer& answer, const Json& params) const;
  // Reads `text` (nullopt: the file has gone) as the file at `place`: alone where it keeps
  // its directives, else by reading the workspace again in the background.
  void index_text(const Place& place, std::optional<std::string_view> text);
  // Reads the file at `place` from the disk (or takes it out when it has gone), unless the
  // client has it open.
  void index_from_disk(const Place& place);
  // Returns the state answers are made from now.
  [[nodiscard]] std::shared_ptr<const WorkspaceState> current() const;
  // Returns the state to answer from: before the first reading is in, it waits for it, at
  // most kFirstReadingWait, and is null if it is still not in.
  [[nodiscard]] std::shared_ptr<const WorkspaceState> current_for_answer() const;

  // Takes the settings of the workspace: its file at the first folder's top, then the
  // client's initializationOptions.arguments.
  void read_settings(const Json& params);

  void start_indexing();
  void index_workspace();
  // Reads the whole workspace into a new state, with the open documents' texts.
  void read_workspace(bool first);
  // Rescans the files that the system reports changed, for a client that does not watch.
  void watch_folders();
  void stop_indexing();

  Output out_;
  State state_ = State::kStarting;
  bool exit_ = false;
  Encoding encoding_ = Encoding::kUtf16;
  bool client_progress_ = false;  // the client takes window/workDoneProgress/create
  bool client_watches_ = false;   // the client registers file watchers for the server
  std::vector<Folder> folders_;
  std::unordered_map<std::string, Document> documents_;  // by path; this thread only
  int next_request_ = 0;
  // The requests that a $/cancelRequest read but not yet handled cancels, by request_key
  // of their id: how many such notifications wait. This thread only.
  std::unordered_map<std::string, std::size_t> cancels_;

  SettingsParser parse_settings_;
  WorkspaceSettings settings_;
  std::string index_path_;  // where the workspace's facts are kept between sessions; "": none
  // The texts answers needed, for the state they were taken under (the message loop's).
  static constexpr std::size_t kKeptTextBytes = std::size_t{64} << 20;
  mutable std::weak_ptr<const WorkspaceState> text_state_;
  mutable std::unordered_map<std::string, std::shared_ptr<const SiteText>> texts_;
  mutable std::deque<std::string> text_order_;
  mutable std::size_t text_bytes_ = 0;
  std::string settings_error_;              // why the workspace's options were refused
  std::vector<std::string> folder_errors_;  // the folders that can't be read, and why
  WalkRules walk_rules_;                    // how each folder is walked

  // Guards workspace_, open_, reload_wanted_, reading_, retired_.
  mutable std::mutex index_mutex_;
  std::shared_ptr<const WorkspaceState> workspace_;
  // The texts of the documents the client has open, by path: what a reading takes for them.
  std::unordered_map<std::string, std::string> open_;
  bool reload_wanted_ = false;  // a change needs the whole workspace read again
  std::condition_variable reload_cv_;
  mutable std::condition_variable state_cv_;  // a state came in
  mutable bool gave_up_waiting_ = false;      // an answer waited for the first reading in vain
  // The files changed while a reading of the whole workspace runs: read again after it.
  std::unordered_set<std::string> changed_meanwhile_;
  bool reading_ = false;  // a reading of the whole workspace runs
  // States an edit replaced, let go on the indexing thread while it waits, so that freeing
  // a graph is not on the way of the next answer.
  std::vector<std::shared_ptr<const WorkspaceState>> retired_;

  mutable std::mutex progress_mutex_;  // guards progress_answered_, answer_waiting_
  mutable std::condition_variable progress_cv_;
  bool progress_answered_ = false;
  mutable bool answer_waiting_ = false;  // a request has waited for a reading
  std::string progress_request_;         // the id of the create request
  std::atomic<bool> stopping_{false};
  std::thread indexer_;
  std::thread watcher_;
};

// An exception that ends indexing early, when the server stops.
struct IndexingStopped {};

template <typename PutParams>
void Session::notify(std::string_view method, PutParams&& put_params) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("jsonrpc");
  w.String("2.0");
  put_field(w, "method", method);
  w.Key("params");
  put_params(w);
  w.EndObject();
  out_.send({buffer.GetString(), buffer.GetSize()});
}

}  // namespace corvane::lsp
