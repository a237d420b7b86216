#include "corvane_graph/lsp/server.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/lsp/file_scan.h"
#include "corvane_graph/lsp/framing.h"
#include "corvane_graph/lsp/json.h"
#include "corvane_graph/lsp/output.h"
#include "corvane_graph/lsp/positions.h"
#include "corvane_graph/lsp/uri.h"
#include "corvane_graph/lsp/workspace_index.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/folder_watch.h"
#include "platform/real_path.h"
#include "platform/std_pipes.h"
#include "version/version.h"

namespace corvane::lsp {
namespace {

constexpr int kFunctionKind = 12;  // SymbolKind.Function
constexpr std::size_t kSymbolLimit = 1000;
constexpr std::string_view kProgressToken = "corvane-graph/index";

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

// The message of an error response.
std::string error_body(const Json* id, ErrorCode code, std::string_view message) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("jsonrpc");
  w.String("2.0");
  w.Key("id");
  if (id != nullptr) {
    id->Accept(w);
  } else {
    w.Null();
  }
  w.Key("error");
  w.StartObject();
  w.Key("code");
  w.Int(static_cast<int>(code));
  put_field(w, "message", message);
  w.EndObject();
  w.EndObject();
  return {buffer.GetString(), buffer.GetSize()};
}

// Returns true when the real path `path` is `root` or lies below it.
bool is_inside(std::string_view path, std::string_view root) {
  if (path.substr(0, root.size()) != root) return false;
  if (path.size() == root.size()) return true;
  const char next = path[root.size()];
  return next == '/' || next == '\\' || root.back() == '/' || root.back() == '\\';
}

// Returns true when `path` names a C source or header, as a folder's walk takes them.
bool is_source_name(std::string_view path) {
  return path.ends_with(".c") || path.ends_with(".h");
}

class Server {
 public:
  int run();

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

  // Handlers; each writes its result.
  void initialize(JsonWriter& w, const Json& params);
  void prepare_call_hierarchy(JsonWriter& w, const Json& params);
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
  // Scans `text` as the file at `place` and puts it in the index.
  void index_text(const Place& place, std::string_view text);
  // Scans the file at `place` from the disk (or takes it out when it has gone), unless the
  // client has it open.
  void index_from_disk(const Place& place);

  // The function a position names: the definition there, or the one a call there binds to.
  [[nodiscard]] std::optional<FunctionRef> function_at(const Json& params);
  // Returns the definition that a call hierarchy item names.
  [[nodiscard]] std::optional<FunctionRef> item_function(const Json& item);
  void put_item(JsonWriter& w, FunctionRef f) const;
  void put_location(JsonWriter& w, FileId file, const Range& range) const;

  void start_indexing();
  void index_workspace();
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

  std::mutex index_mutex_;  // guards index_ and open_
  WorkspaceIndex index_;
  std::unordered_set<std::string> open_;  // the paths of documents the client has open

  std::mutex progress_mutex_;  // guards progress_answered_
  std::condition_variable progress_cv_;
  bool progress_answered_ = false;
  std::string progress_request_;  // the id of the create request
  std::atomic<bool> stopping_{false};
  std::thread indexer_;
  std::thread watcher_;
};

// An exception that ends indexing early, when the server stops.
struct IndexingStopped {};

template <typename PutParams>
void Server::notify(std::string_view method, PutParams&& put_params) {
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

void Server::log(int type, std::string_view text) {
  notify("window/logMessage", [&](JsonWriter& w) {
    w.StartObject();
    w.Key("type");
    w.Int(type);
    put_field(w, "message", text);
    w.EndObject();
  });
}

int Server::run() {
  prepare_standard_pipes();
  FrameReader reader;
  std::array<char, 1 << 16> buffer{};
  while (!exit_ && !out_.gone()) {
    const Result<std::size_t> got = read_standard_input_some(buffer);
    if (!got.ok() || *got == 0) break;  // the client has gone
    reader.feed({buffer.data(), *got});
    while (!exit_) {
      std::optional<Frame> frame = reader.next();
      if (!frame) break;
      if (!frame->ok()) {
        out_.send(
            error_body(nullptr, ErrorCode::kParseError, "bad message header: " + frame->error));
        continue;
      }
      on_message(frame->body);
    }
  }
  stop_indexing();
  return exit_ && state_ == State::kShutDown ? 0 : 1;
}

void Server::on_message(std::string_view body) {
  rapidjson::Document message;
  // Parsed without recursion, so that no nesting, however deep, can exhaust the stack.
  message.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
      body.data(), body.size());
  if (message.HasParseError()) {
    out_.send(error_body(nullptr, ErrorCode::kParseError, "the message is not valid JSON"));
    return;
  }
  const Json* id = nullptr;
  if (message.IsObject()) {
    const auto it = message.FindMember("id");
    if (it != message.MemberEnd() && (it->value.IsString() || it->value.IsInt64())) {
      id = &it->value;
    }
  }
  const auto invalid = [&](std::string_view why) {
    out_.send(error_body(id, ErrorCode::kInvalidRequest, why));
  };
  if (!message.IsObject()) return invalid("a message must be an object");
  const auto version = message.FindMember("jsonrpc");
  if (version == message.MemberEnd() || !version->value.IsString() ||
      std::string_view(version->value.GetString()) != "2.0") {
    return invalid("jsonrpc must be \"2.0\"");
  }
  const auto method = message.FindMember("method");
  const bool has_id = message.HasMember("id");
  if (method == message.MemberEnd()) {
    if (has_id && (message.HasMember("result") || message.HasMember("error"))) {
      if (id != nullptr) on_response(*id);
      return;
    }
    return invalid("a request must have a method");
  }
  if (!method->value.IsString()) return invalid("method must be a string");
  if (has_id && id == nullptr) return invalid("id must be a string or an integer");
  const std::string_view name(method->value.GetString(), method->value.GetStringLength());
  static const Json kNoParams(rapidjson::kObjectType);
  const auto params_it = message.FindMember("params");
  const Json& params = params_it == message.MemberEnd() ? kNoParams : params_it->value;
  if (has_id) {
    on_request(*id, name, params);
  } else {
    on_notification(name, params);
  }
}

void Server::on_request(const Json& id, std::string_view method, const Json& params) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  try {
    if (state_ == State::kStarting && method != "initialize") {
      throw ProtocolError(ErrorCode::kServerNotInitialized, "initialize comes first");
    }
    if (state_ == State::kShutDown) {
      throw ProtocolError(ErrorCode::kInvalidRequest, "the server has been shut down");
    }
    w.StartObject();
    w.Key("jsonrpc");
    w.String("2.0");
    w.Key("id");
    id.Accept(w);
    w.Key("result");
    answer(w, method, params);
    w.EndObject();
  } catch (const ProtocolError& e) {
    out_.send(error_body(&id, e.code, e.what()));
    return;
  } catch (const std::exception& e) {
    out_.send(error_body(&id, ErrorCode::kInternalError, e.what()));
    return;
  }
  out_.send({buffer.GetString(), buffer.GetSize()});
}

void Server::answer(JsonWriter& w, std::string_view method, const Json& params) {
  if (method == "initialize") {
    if (state_ != State::kStarting) {
      throw ProtocolError(ErrorCode::kInvalidRequest, "initialize comes only once");
    }
    initialize(w, params);
  } else if (method == "shutdown") {
    stop_indexing();
    state_ = State::kShutDown;
    w.Null();
  } else if (method == "textDocument/prepareCallHierarchy") {
    prepare_call_hierarchy(w, params);
  } else if (method == "callHierarchy/incomingCalls") {
    incoming_calls(w, params);
  } else if (method == "callHierarchy/outgoingCalls") {
    outgoing_calls(w, params);
  } else if (method == "textDocument/definition") {
    definition(w, params);
  } else if (method == "textDocument/references") {
    references(w, params);
  } else if (method == "textDocument/documentSymbol") {
    document_symbol(w, params);
  } else if (method == "workspace/symbol") {
    workspace_symbol(w, params);
  } else {
    throw ProtocolError(ErrorCode::kMethodNotFound, "no such method: " + std::string(method));
  }
}

void Server::on_notification(std::string_view method, const Json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (state_ != State::kRunning) return;  // dropped before initialize and after shutdown
  try {
    if (method == "initialized") {
      start_indexing();
    } else if (method == "textDocument/didOpen") {
      did_open(params);
    } else if (method == "textDocument/didChange") {
      did_change(params);
    } else if (method == "textDocument/didClose") {
      did_close(params);
    } else if (method == "workspace/didChangeWatchedFiles") {
      did_change_watched_files(params);
    }
    // Any other notification, $/cancelRequest among them, needs nothing.
  } catch (const std::exception& e) {
    log(1, std::string(method) + ": " + e.what());
  }
}

void Server::on_response(const Json& id) {
  if (!id.IsString() || progress_request_ != id.GetString()) return;
  const std::lock_guard lock(progress_mutex_);
  progress_answered_ = true;
  progress_cv_.notify_all();
}

void Server::initialize(JsonWriter& w, const Json& params) {
  if (!params.IsObject())
    throw ProtocolError(ErrorCode::kInvalidParams, "params must be an object");
  // The folders: workspaceFolders, else rootUri, else rootPath.
  std::vector<std::string> paths;
  const Json* folders = optional_member(params, "workspaceFolders");
  if (folders != nullptr && folders->IsArray()) {
    for (const Json& folder : folders->GetArray()) {
      const std::optional<std::string> path = path_of_uri(string_member(folder, "uri"));
      if (path) paths.push_back(*path);
    }
  } else if (const Json* root = optional_member(params, "rootUri"); root && root->IsString()) {
    if (const std::optional<std::string> path = path_of_uri(root->GetString()))
      paths.push_back(*path);
  } else if (const Json* root_path = optional_member(params, "rootPath");
             root_path && root_path->IsString()) {
    paths.emplace_back(root_path->GetString());
  }
  for (std::string& path : paths) {
    const Result<std::string> real = real_path(path);
    if (!real.ok()) continue;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    folders_.push_back({path, *real});
  }
  const Json* capabilities = optional_member(params, "capabilities");
  const auto flag = [](const Json* object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      if (object == nullptr || !object->IsObject()) return false;
      const auto it = object->FindMember(key);
      object = it == object->MemberEnd() ? nullptr : &it->value;
    }
    return object != nullptr && object->IsBool() && object->GetBool();
  };
  client_progress_ = flag(capabilities, {"window", "workDoneProgress"});
  client_watches_ =
      flag(capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  if (capabilities != nullptr && capabilities->IsObject()) {
    const auto general = capabilities->FindMember("general");
    if (general != capabilities->MemberEnd() && general->value.IsObject()) {
      const auto encodings = general->value.FindMember("positionEncodings");
      if (encodings != general->value.MemberEnd() && encodings->value.IsArray()) {
        for (const Json& e : encodings->value.GetArray()) {
          if (e.IsString() && std::string_view(e.GetString()) == "utf-8") {
            encoding_ = Encoding::kUtf8;
          }
        }
      }
    }
  }
  state_ = State::kRunning;

  w.StartObject();
  w.Key("capabilities");
  w.StartObject();
  put_field(w, "positionEncoding", encoding_ == Encoding::kUtf8 ? "utf-8" : "utf-16");
  w.Key("textDocumentSync");
  w.StartObject();
  w.Key("openClose");
  w.Bool(true);
  w.Key("change");
  w.Int(2);  // incremental
  w.EndObject();
  for (const char* provider : {"callHierarchyProvider", "definitionProvider", "referencesProvider",
                               "documentSymbolProvider", "workspaceSymbolProvider"}) {
    w.Key(provider);
    w.Bool(true);
  }
  w.EndObject();
  w.Key("serverInfo");
  w.StartObject();
  put_field(w, "name", "corvane-graph");
  put_field(w, "version", kVersion);
  w.EndObject();
  w.EndObject();
}

Place Server::place_of(std::string_view uri) const {
  const std::optional<std::string> path = path_of_uri(uri);
  if (!path) throw ProtocolError(ErrorCode::kInvalidParams, "not a file: URI: " + std::string(uri));
  // A file not saved yet has no real path of its own: its folder's is taken.
  std::string real;
  if (Result<std::string> whole = real_path(*path); whole.ok()) {
    real = std::move(*whole);
  } else {
    const std::size_t slash = path->find_last_of("/\\");
    const Result<std::string> folder =
        slash == std::string::npos ? whole : real_path(path->substr(0, slash + 1));
    if (!folder.ok()) {
      throw ProtocolError(ErrorCode::kInvalidParams,
                          "no such file: " + *path + ": " + folder.error().text);
    }
    const std::string name = path->substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      throw ProtocolError(ErrorCode::kInvalidParams, "not a file: " + *path);
    }
    real = *folder + "/" + name;
  }
  for (std::uint32_t i = 0; i < folders_.size(); ++i) {
    if (is_inside(real, folders_[i].real)) return {real, i};
  }
  throw ProtocolError(ErrorCode::kInvalidParams, "outside the workspace folders: " + *path);
}

Place Server::document_place(const Json& params) const {
  return place_of(string_member(member(params, "textDocument"), "uri"));
}

std::string Server::uri_of(const std::string& path, std::uint32_t folder) const {
  const Folder& f = folders_[folder];
  return uri_of_path(f.client_path + path.substr(f.real.size()));
}

void Server::index_text(const Place& place, std::string_view text) {
  const FileScan scan = scan_text(text, encoding_);
  const std::lock_guard lock(index_mutex_);
  index_.update(place.path, uri_of(place.path, place.folder), place.folder, scan);
}

void Server::index_from_disk(const Place& place) {
  std::optional<FileScan> scan;
  // A link that leads out of the workspace is never read.
  const Result<std::string> real = real_path(place.path);
  if (real.ok() && is_inside(*real, folders_[place.folder].real)) {
    const FileContents contents = read_whole_file(*real);
    if (contents.ok() && contents.size <= UINT32_MAX) scan = scan_text(contents.bytes(), encoding_);
  }
  const std::lock_guard lock(index_mutex_);
  if (open_.contains(place.path)) return;
  if (scan) {
    index_.update(place.path, uri_of(place.path, place.folder), place.folder, *scan);
  } else {
    index_.remove(place.path);
  }
}

void Server::did_open(const Json& params) {
  const Json& item = member(params, "textDocument");
  const Place place = place_of(string_member(item, "uri"));
  Document& doc = documents_[place.path];
  doc.text = string_member(item, "text");
  doc.place = place;
  {
    const std::lock_guard lock(index_mutex_);
    open_.insert(place.path);
  }
  index_text(place, doc.text);
}

void Server::did_change(const Json& params) {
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
  index_text(place, text);
}

void Server::did_close(const Json& params) {
  const Place place = document_place(params);
  documents_.erase(place.path);
  {
    const std::lock_guard lock(index_mutex_);
    open_.erase(place.path);
  }
  // What the disk holds counts again.
  index_from_disk(place);
}

void Server::did_change_watched_files(const Json& params) {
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

std::optional<FunctionRef> Server::function_at(const Json& params) {
  const Place place = document_place(params);
  const Position p = position_value(member(params, "position"));
  const std::optional<FileId> file = index_.find(place.path);
  if (!file) return std::nullopt;
  const std::optional<WorkspaceIndex::Occurrence> at = index_.at(*file, p);
  if (!at) return std::nullopt;
  if (at->definition) return FunctionRef{*file, at->index};
  return index_.target(*file, index_.file(*file).calls[at->index].name);
}

std::optional<FunctionRef> Server::item_function(const Json& params) {
  const Json& item = member(params, "item");
  const Place place = place_of(string_member(item, "uri"));
  const std::string_view name = string_member(item, "name");
  const Position start = position_value(member(member(item, "selectionRange"), "start"));
  const std::optional<FileId> file = index_.find(place.path);
  if (!file) return std::nullopt;
  const WorkspaceIndex::File& f = index_.file(*file);
  const std::optional<WorkspaceIndex::Occurrence> at = index_.at(*file, start);
  if (at && at->definition && index_.name(f.definitions[at->index].name) == name) {
    return FunctionRef{*file, at->index};
  }
  // The file has changed since the item was made: the first definition of its name.
  for (std::uint32_t d = 0; d < f.definitions.size(); ++d) {
    if (index_.name(f.definitions[d].name) == name) return FunctionRef{*file, d};
  }
  return std::nullopt;
}

void Server::put_location(JsonWriter& w, FileId file, const Range& range) const {
  const WorkspaceIndex::File& f = index_.file(file);
  w.StartObject();
  put_field(w, "uri", f.uri);
  w.Key("range");
  put_range(w, range);
  w.EndObject();
}

void Server::put_item(JsonWriter& w, FunctionRef fn) const {
  const WorkspaceIndex::File& f = index_.file(fn.file);
  const WorkspaceIndex::Definition& d = f.definitions[fn.definition];
  w.StartObject();
  put_field(w, "name", index_.name(d.name));
  w.Key("kind");
  w.Int(kFunctionKind);
  // The file's path within its folder tells apart definitions of the same name.
  std::string_view detail = std::string_view(f.path).substr(folders_[f.folder].real.size());
  while (!detail.empty() && (detail.front() == '/' || detail.front() == '\\'))
    detail.remove_prefix(1);
  put_field(w, "detail", detail);
  put_field(w, "uri", f.uri);
  w.Key("range");
  put_range(w, d.range);
  w.Key("selectionRange");
  put_range(w, d.range);
  w.EndObject();
}

void Server::prepare_call_hierarchy(JsonWriter& w, const Json& params) {
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = function_at(params);
  if (!f) {
    w.Null();
    return;
  }
  w.StartArray();
  put_item(w, *f);
  w.EndArray();
}

void Server::incoming_calls(JsonWriter& w, const Json& params) {
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = item_function(params);
  w.StartArray();
  if (f) {
    for (const WorkspaceIndex::Calls& calls : index_.incoming(*f)) {
      const WorkspaceIndex::File& caller = index_.file(calls.function.file);
      w.StartObject();
      w.Key("from");
      put_item(w, calls.function);
      w.Key("fromRanges");
      w.StartArray();
      for (const std::uint32_t c : calls.calls) put_range(w, caller.calls[c].range);
      w.EndArray();
      w.EndObject();
    }
  }
  w.EndArray();
}

void Server::outgoing_calls(JsonWriter& w, const Json& params) {
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = item_function(params);
  w.StartArray();
  if (f) {
    const WorkspaceIndex::File& file = index_.file(f->file);
    for (const WorkspaceIndex::Calls& calls : index_.outgoing(*f)) {
      w.StartObject();
      w.Key("to");
      put_item(w, calls.function);
      w.Key("fromRanges");
      w.StartArray();
      for (const std::uint32_t c : calls.calls) put_range(w, file.calls[c].range);
      w.EndArray();
      w.EndObject();
    }
  }
  w.EndArray();
}

void Server::definition(JsonWriter& w, const Json& params) {
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = function_at(params);
  if (!f) {
    w.Null();
    return;
  }
  put_location(w, f->file, index_.file(f->file).definitions[f->definition].range);
}

void Server::references(JsonWriter& w, const Json& params) {
  bool declaration = false;
  if (const Json* context = optional_member(params, "context")) {
    const Json* include = optional_member(*context, "includeDeclaration");
    declaration = include != nullptr && include->IsBool() && include->GetBool();
  }
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = function_at(params);
  if (!f) {
    w.Null();
    return;
  }
  w.StartArray();
  if (declaration) put_location(w, f->file, index_.file(f->file).definitions[f->definition].range);
  for (const WorkspaceIndex::Calls& calls : index_.incoming(*f)) {
    const WorkspaceIndex::File& caller = index_.file(calls.function.file);
    for (const std::uint32_t c : calls.calls)
      put_location(w, calls.function.file, caller.calls[c].range);
  }
  w.EndArray();
}

void Server::document_symbol(JsonWriter& w, const Json& params) {
  const Place place = document_place(params);
  const std::lock_guard lock(index_mutex_);
  w.StartArray();
  if (const std::optional<FileId> file = index_.find(place.path)) {
    const WorkspaceIndex::File& f = index_.file(*file);
    for (const WorkspaceIndex::Definition& d : f.definitions) {
      w.StartObject();
      put_field(w, "name", index_.name(d.name));
      w.Key("kind");
      w.Int(kFunctionKind);
      w.Key("range");
      put_range(w, d.range);
      w.Key("selectionRange");
      put_range(w, d.range);
      w.EndObject();
    }
  }
  w.EndArray();
}

void Server::workspace_symbol(JsonWriter& w, const Json& params) {
  const std::string_view query = string_member(params, "query");
  const std::lock_guard lock(index_mutex_);
  w.StartArray();
  for (const FunctionRef f : index_.symbols(query, kSymbolLimit)) {
    const WorkspaceIndex::Definition& d = index_.file(f.file).definitions[f.definition];
    w.StartObject();
    put_field(w, "name", index_.name(d.name));
    w.Key("kind");
    w.Int(kFunctionKind);
    w.Key("location");
    put_location(w, f.file, d.range);
    w.EndObject();
  }
  w.EndArray();
}

void Server::start_indexing() {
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

void Server::watch_folders() {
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

void Server::stop_indexing() {
  stopping_.store(true);
  {
    const std::lock_guard lock(progress_mutex_);
    progress_cv_.notify_all();
  }
  if (indexer_.joinable()) indexer_.join();
  if (watcher_.joinable()) watcher_.join();
}

void Server::index_workspace() {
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
    for (const std::string& error : listing.errors) log(2, error);
    for (std::string& path : listing.files) places.push_back({std::move(path), i});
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
          FileContents contents = read_whole_file(scanned.real);
          if (!contents.ok() || contents.size > UINT32_MAX) return scanned;
          if (!job.reserve(contents.size)) return scanned;
          scanned.scan = scan_text(contents.bytes(), encoding_);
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

}  // namespace

int serve_language_server() {
  Server server;
  return server.run();
}

}  // namespace corvane::lsp
