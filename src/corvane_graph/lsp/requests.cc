#include "corvane_graph/lsp/session.h"

#include <optional>
#include <string_view>

#include "corvane_graph/lsp/uri.h"

namespace corvane::lsp {

std::optional<FunctionRef> Session::function_at(const Json& params) {
  const Place place = document_place(params);
  const Position p = position_value(member(params, "position"));
  const std::optional<FileId> file = index_.find(place.path);
  if (!file) return std::nullopt;
  const std::optional<WorkspaceIndex::Occurrence> at = index_.at(*file, p);
  if (!at) return std::nullopt;
  if (at->definition) return FunctionRef{*file, at->index};
  return index_.target(*file, index_.file(*file).calls[at->index].name);
}

std::optional<FunctionRef> Session::item_function(const Json& params) {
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

void Session::put_location(JsonWriter& w, FileId file, const Range& range) const {
  const WorkspaceIndex::File& f = index_.file(file);
  w.StartObject();
  put_field(w, "uri", f.uri);
  w.Key("range");
  put_range(w, range);
  w.EndObject();
}

void Session::put_item(JsonWriter& w, FunctionRef fn) const {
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

void Session::prepare_call_hierarchy(JsonWriter& w, const Json& params) {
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

void Session::incoming_calls(JsonWriter& w, const Json& params) {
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

void Session::outgoing_calls(JsonWriter& w, const Json& params) {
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

void Session::definition(JsonWriter& w, const Json& params) {
  const std::lock_guard lock(index_mutex_);
  const std::optional<FunctionRef> f = function_at(params);
  if (!f) {
    w.Null();
    return;
  }
  put_location(w, f->file, index_.file(f->file).definitions[f->definition].range);
}

void Session::references(JsonWriter& w, const Json& params) {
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

void Session::document_symbol(JsonWriter& w, const Json& params) {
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

void Session::workspace_symbol(JsonWriter& w, const Json& params) {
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

}  // namespace corvane::lsp
