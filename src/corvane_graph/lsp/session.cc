#include "corvane_graph/lsp/session.h"

#include <array>
#include <deque>
#include <string>

#include "corvane_graph/lsp/framing.h"
#include "corvane_graph/lsp/uri.h"
#include "corvane_graph/workspace/kept_reading.h"
#include "platform/real_path.h"
#include "platform/std_pipes.h"
#include "version/version.h"

namespace corvane::lsp {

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

std::string request_key(const Json& id) {
  if (id.IsString()) return "s" + std::string(id.GetString(), id.GetStringLength());
  if (id.IsInt64()) return "i" + std::to_string(id.GetInt64());
  return {};
}

std::string cancelled_request(std::string_view body) {
  if (body.find("$/cancelRequest") == std::string_view::npos) return {};
  rapidjson::Document message;
  message.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
      body.data(), body.size());
  if (message.HasParseError() || !message.IsObject() || message.HasMember("id")) return {};
  const Json& object = message;
  const auto method = object.FindMember("method");
  const auto params = object.FindMember("params");
  if (method == object.MemberEnd() || !method->value.IsString() ||
      std::string_view(method->value.GetString()) != "$/cancelRequest" ||
      params == object.MemberEnd() || !params->value.IsObject()) {
    return {};
  }
  const auto id = params->value.FindMember("id");
  return id == params->value.MemberEnd() ? std::string() : request_key(id->value);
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

void Session::show(int type, std::string_view text) {
  message("window/showMessage", type, text);
  log(type, text);
}

void Session::log(int type, std::string_view text) {
  message("window/logMessage", type, text);
}

void Session::message(std::string_view method, int type, std::string_view text) {
  notify(method, [&](JsonWriter& w) {
    w.StartObject();
    w.Key("type");
    w.Int(type);
    put_field(w, "message", text);
    w.EndObject();
  });
}

int Session::run() {
  prepare_standard_pipes();
  FrameReader reader;
  // The messages read and not yet handled, each with the key of the request it cancels
  // when it is a $/cancelRequest.
  struct Queued {
    Frame frame;
    std::string cancels;
  };
  std::deque<Queued> queued;
  std::size_t queued_bytes = 0;
  // A client that sends without pause is answered all the same: past this much waiting to
  // be handled, no more is read ahead.
  constexpr std::size_t kReadAhead = std::size_t{16} << 20;
  bool ended = false;
  std::array<char, 1 << 16> buffer{};
  const auto read_some = [&] {
    const Result<std::size_t> got = read_standard_input_some(buffer);
    if (!got.ok() || *got == 0) {
      ended = true;  // the client has gone
      return;
    }
    reader.feed({buffer.data(), *got});
    while (std::optional<Frame> frame = reader.next()) {
      Queued message{std::move(*frame), {}};
      if (message.frame.ok()) message.cancels = cancelled_request(message.frame.body);
      if (!message.cancels.empty()) ++cancels_[message.cancels];
      queued_bytes += message.frame.body.size();
      queued.push_back(std::move(message));
    }
  };
  while (!exit_ && !out_.gone()) {
    if (queued.empty()) {
      if (ended) break;
      read_some();
      continue;
    }
    // What the client has sent meanwhile is read before the next message is handled, so
    // that a request cancelled while it waited is answered as cancelled.
    while (!ended && queued_bytes < kReadAhead && standard_input_ready()) read_some();
    const Queued message = std::move(queued.front());
    queued.pop_front();
    queued_bytes -= message.frame.body.size();
    if (!message.cancels.empty()) {
      const auto waiting = cancels_.find(message.cancels);
      if (--waiting->second == 0) cancels_.erase(waiting);
    }
    if (!message.frame.ok()) {
      out_.send(error_body(nullptr, ErrorCode::kParseError,
                           "bad message header: " + message.frame.error));
      continue;
    }
    on_message(message.frame.body);
  }
  stop_indexing();
  return exit_ && state_ == State::kShutDown ? 0 : 1;
}

void Session::on_message(std::string_view body) {
  rapidjson::Document message;
  // Parsed without recursion, so that no nesting, however deep, can exhaust the stack.
  message.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
      body.data(), body.size());
  if (message.HasParseError()) {
    out_.send(error_body(nullptr, ErrorCode::kParseError, "the message is not valid JSON"));
    return;
  }
  const Json& object = message;  // read through const iterators, which compare as one type
  const Json* id = nullptr;
  if (message.IsObject()) {
    const auto it = object.FindMember("id");
    if (it != object.MemberEnd() && (it->value.IsString() || it->value.IsInt64())) {
      id = &it->value;
    }
  }
  const auto invalid = [&](std::string_view why) {
    out_.send(error_body(id, ErrorCode::kInvalidRequest, why));
  };
  if (!message.IsObject()) return invalid("a message must be an object");
  const auto version = object.FindMember("jsonrpc");
  if (version == object.MemberEnd() || !version->value.IsString() ||
      std::string_view(version->value.GetString()) != "2.0") {
    return invalid("jsonrpc must be \"2.0\"");
  }
  const auto method = object.FindMember("method");
  const bool has_id = message.HasMember("id");
  if (method == object.MemberEnd()) {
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
  const auto params_it = object.FindMember("params");
  const Json& params = params_it == object.MemberEnd() ? kNoParams : params_it->value;
  if (has_id) {
    on_request(*id, name, params);
  } else {
    on_notification(name, params);
  }
}

void Session::on_request(const Json& id, std::string_view method, const Json& params) {
  // Cancelled by a notification read after it: answered so, and not handled.
  if (cancels_.contains(request_key(id))) {
    out_.send(error_body(&id, ErrorCode::kRequestCancelled, "the request was cancelled"));
    return;
  }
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

void Session::answer(JsonWriter& w, std::string_view method, const Json& params) {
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

void Session::on_notification(std::string_view method, const Json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (state_ != State::kRunning) return;  // dropped before initialize and after shutdown
  try {
    if (method == "initialized") {
      for (const std::string& error : folder_errors_) show(1, error);
      if (!settings_error_.empty()) show(1, settings_error_);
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
    // Any other notification needs nothing here: $/cancelRequest is taken as it is read.
  } catch (const std::exception& e) {
    log(1, std::string(method) + ": " + e.what());
  }
}

void Session::on_response(const Json& id) {
  if (!id.IsString() || progress_request_ != id.GetString()) return;
  const std::lock_guard lock(progress_mutex_);
  progress_answered_ = true;
  progress_cv_.notify_all();
}

void Session::initialize(JsonWriter& w, const Json& params) {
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
    if (!real.ok()) {
      // Said to the user once the client is ready: an empty index would say nothing.
      folder_errors_.push_back("the workspace folder " + path +
                               " is not read: " + real.error().text);
      continue;
    }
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
  read_settings(params);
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

void Session::read_settings(const Json& params) {
  std::vector<std::string> args;
  if (const Json* options = optional_member(params, "initializationOptions");
      options != nullptr && options->IsObject()) {
    if (const Json* given = optional_member(*options, "arguments")) {
      if (!given->IsArray()) {
        throw ProtocolError(ErrorCode::kInvalidParams,
                            "initializationOptions.arguments must be an array of strings");
      }
      for (const Json& arg : given->GetArray()) {
        if (!arg.IsString()) {
          throw ProtocolError(ErrorCode::kInvalidParams,
                              "initializationOptions.arguments must be an array of strings");
        }
        args.emplace_back(arg.GetString(), arg.GetStringLength());
      }
    }
  }
  // The saved index: initializationOptions.index names its file, or false keeps none; by
  // default it is kept in the user's cache, under a name made of the folders' paths.
  std::string folders;
  for (const Folder& folder : folders_) folders += folder.real + '\n';
  index_path_ = default_index_path(folders);
  if (const Json* options = optional_member(params, "initializationOptions");
      options != nullptr && options->IsObject()) {
    if (const Json* index = optional_member(*options, "index")) {
      if (index->IsString()) {
        index_path_.assign(index->GetString(), index->GetStringLength());
      } else if (index->IsBool() && !index->GetBool()) {
        index_path_.clear();
      } else {
        throw ProtocolError(ErrorCode::kInvalidParams,
                            "initializationOptions.index must be a file name or false");
      }
    }
  }
  // The bounds of a folder's walk: a server must not read a whole machine by accident.
  walk_rules_.one_file_system = true;
  walk_rules_.max_files = kMaxFiles;
  walk_rules_.max_bytes = kMaxBytes;
  if (const Json* options = optional_member(params, "initializationOptions");
      options != nullptr && options->IsObject()) {
    if (const Json* files = optional_member(*options, "maxFiles")) {
      if (!files->IsUint64()) {
        throw ProtocolError(ErrorCode::kInvalidParams,
                            "initializationOptions.maxFiles must be a count");
      }
      walk_rules_.max_files = static_cast<std::size_t>(files->GetUint64());
    }
    if (const Json* bytes = optional_member(*options, "maxBytes")) {
      if (!bytes->IsUint64()) {
        throw ProtocolError(ErrorCode::kInvalidParams,
                            "initializationOptions.maxBytes must be a count of bytes");
      }
      walk_rules_.max_bytes = bytes->GetUint64();
    }
  }
  std::string error;
  const std::string root = folders_.empty() ? std::string() : folders_.front().real;
  if (std::optional<WorkspaceSettings> settings =
          folders_.empty() ? std::optional<WorkspaceSettings>(WorkspaceSettings{})
                           : parse_settings_(root, args, error)) {
    settings_ = std::move(*settings);
    return;
  }
  // The server goes on as if the workspace had no options; the client is told why.
  settings_error_ = "the workspace's options are not used: " + error;
}

Place Session::place_of(std::string_view uri) const {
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

Place Session::document_place(const Json& params) const {
  return place_of(string_member(member(params, "textDocument"), "uri"));
}

std::string Session::uri_of(const std::string& path, std::uint32_t folder) const {
  const Folder& f = folders_[folder];
  return uri_of_path(f.client_path + path.substr(f.real.size()));
}

}  // namespace corvane::lsp
