#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/lsp/session.h"
#include "corvane_graph/lsp/site_text.h"
#include "corvane_graph/lsp/uri.h"
#include "platform/input_files.h"

namespace corvane::lsp {

// One call site of a function's body: where a call, a reference or an indirect call is made.
struct Site {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  NameId name = 0;
  FunctionId target = kNoId;  // the definition it binds to, or kNoId
  NameId via = kNoId;         // the macro whose invocation there made it, or kNoId
  friend bool operator<(const Site& a, const Site& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  }
};

// The calls of one function to another, or from another: the other and the sites.
struct Calls {
  FunctionId function = kNoId;
  std::vector<Site> sites;
};

// One answer's view of the state it is made from, with the texts of the files it names,
// each read once.
class Answer {
 public:
  explicit Answer(const Session& session)
      : session_(session), state_(session.current_for_answer()) {}

  [[nodiscard]] bool ready() const { return state_ != nullptr; }
  [[nodiscard]] const CallGraph& graph() const { return state_->graph(); }

  // Returns the file at `place`, or nullopt when the state has none there.
  [[nodiscard]] std::optional<FileId> file_at(const Place& place) const {
    return state_->find(place.path);
  }

  // Returns the sites of `f`'s body, in text order.
  [[nodiscard]] std::vector<Site> sites_of(FunctionId f) const {
    std::vector<Site> sites;
    const CallGraph& g = graph();
    for (const Callee& c : g.calls_of(f)) {
      const auto lines = g.lines_of(c);
      const auto columns = g.columns_of(c);
      const auto vias = g.vias_of(c);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        sites.push_back({lines[i], columns[i], c.name, c.target, vias[i]});
      }
    }
    std::stable_sort(sites.begin(), sites.end());
    return sites;
  }

  [[nodiscard]] Range definition_range(FunctionId f) {
    const Function& fn = graph().functions[f];
    return text_of(fn.file).range_of(fn.line, fn.column, graph().names[fn.name],
                                     session_.encoding_);
  }
  [[nodiscard]] Range site_range(FileId file, const Site& site) {
    return text_of(file).range_of(site.line, site.column, graph().names[site.name],
                                  session_.encoding_);
  }

  // Returns the definitions whose names hold `p` in `file`: one, or those that one macro
  // invocation there makes.
  [[nodiscard]] std::vector<FunctionId> definitions_at(FileId file, Position p) {
    std::vector<FunctionId> found;
    const FunctionSpan span = state_->functions_of(file);
    for (FunctionId f = span.begin; f < span.end; ++f) {
      if (definition_range(f).holds(p)) found.push_back(f);
    }
    return found;
  }

  // Returns the function whose definition's name holds `p` in `file`, else the one that a
  // call or reference there binds to; nullopt when none.
  [[nodiscard]] std::optional<FunctionId> function_at(FileId file, Position p) {
    const FunctionSpan span = state_->functions_of(file);
    for (FunctionId f = span.begin; f < span.end; ++f) {
      if (definition_range(f).holds(p)) return f;
    }
    for (FunctionId f = span.begin; f < span.end; ++f) {
      for (const Site& site : sites_of(f)) {
        if (site.target != kNoId && site_range(file, site).holds(p)) return site.target;
      }
    }
    return std::nullopt;
  }

  // Returns the functions whose bodies call or refer to `f`, in the order of a fresh reading
  // (folder by folder, paths in byte order: a file added since comes in its place), each
  // with the sites that bind to it.
  [[nodiscard]] std::vector<Calls> incoming(FunctionId f) const {
    const CallGraph& g = graph();
    std::vector<FunctionId> from(g.callers_of(f).begin(), g.callers_of(f).end());
    from.insert(from.end(), g.referrers_of(f).begin(), g.referrers_of(f).end());
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    const auto key = [&](FunctionId id) {
      const std::string& path = g.files[g.functions[id].file].path;
      return std::make_tuple(session_.folder_of(path).value_or(UINT32_MAX), std::string_view(path),
                             id);
    };
    std::stable_sort(from.begin(), from.end(),
                     [&](FunctionId a, FunctionId b) { return key(a) < key(b); });
    std::vector<Calls> calls;
    for (const FunctionId caller : from) {
      Calls c{caller, {}};
      for (const Site& site : sites_of(caller)) {
        if (site.target == f) c.sites.push_back(site);
      }
      if (!c.sites.empty()) calls.push_back(std::move(c));
    }
    return calls;
  }

  // Returns the functions `f` calls or refers to, in the order of the first site, each with
  // its sites; names that bind to no definition are left out.
  [[nodiscard]] std::vector<Calls> outgoing(FunctionId f) const {
    std::vector<Calls> calls;
    std::unordered_map<FunctionId, std::size_t> place;
    for (const Site& site : sites_of(f)) {
      if (site.target == kNoId) continue;
      const auto [it, added] = place.try_emplace(site.target, calls.size());
      if (added) calls.push_back({site.target, {}});
      calls[it->second].sites.push_back(site);
    }
    return calls;
  }

  // Returns the macro a place names (its index in CallGraph::macros): an invocation written
  // there that made a call, or the name of its #define; nullopt when none.
  [[nodiscard]] std::optional<std::uint32_t> macro_at(FileId file, Position p) {
    const CallGraph& g = graph();
    const FunctionSpan span = state_->functions_of(file);
    for (FunctionId f = span.begin; f < span.end; ++f) {
      for (const Site& site : sites_of(f)) {
        if (site.via == kNoId) continue;
        const Range range =
            text_of(file).range_of(site.line, site.column, g.names[site.via], session_.encoding_);
        if (range.holds(p)) return macro_named(site.via, file);
      }
    }
    for (std::uint32_t m = 0; m < g.macros.size(); ++m) {
      const MacroInfo& macro = g.macros[m];
      if (macro.file == file && macro.line == p.line + 1 && macro_range(m).holds(p)) return m;
    }
    return std::nullopt;
  }

  // Returns the definition of the macro `name` that a file sees best: one in `file`, else
  // the first.
  [[nodiscard]] std::optional<std::uint32_t> macro_named(NameId name, FileId file) const {
    std::optional<std::uint32_t> found;
    for (std::uint32_t m = 0; m < graph().macros.size(); ++m) {
      if (graph().macros[m].name != name) continue;
      if (graph().macros[m].file == file) return m;
      if (!found) found = m;
    }
    return found;
  }

  [[nodiscard]] Range macro_range(std::uint32_t m) {
    const MacroInfo& macro = graph().macros[m];
    return text_of(macro.file)
        .range_of(macro.line, 0, graph().names[macro.name], session_.encoding_);
  }

  // Returns the functions whose calls the macro `m`'s invocations made, with those sites.
  [[nodiscard]] std::vector<Calls> macro_users(std::uint32_t m) const {
    const NameId name = graph().macros[m].name;
    std::vector<Calls> calls;
    for (FunctionId f = 0; f < graph().functions.size(); ++f) {
      Calls c{f, {}};
      for (const Site& site : sites_of(f)) {
        if (site.via == name) c.sites.push_back(site);
      }
      if (!c.sites.empty()) calls.push_back(std::move(c));
    }
    return calls;
  }

  // Returns the functions that the macro `m`'s invocations call, each once.
  [[nodiscard]] std::vector<FunctionId> macro_callees(std::uint32_t m) const {
    std::vector<FunctionId> callees;
    for (const Calls& c : macro_users(m)) {
      for (const Site& site : c.sites) {
        if (site.target != kNoId &&
            std::find(callees.begin(), callees.end(), site.target) == callees.end()) {
          callees.push_back(site.target);
        }
      }
    }
    return callees;
  }

  void put_macro_item(JsonWriter& w, std::uint32_t m) {
    const MacroInfo& macro = graph().macros[m];
    const Range range = macro_range(m);
    w.StartObject();
    put_field(w, "name", graph().names[macro.name]);
    w.Key("kind");
    w.Int(macro.function_like ? kFunctionKind : kConstantKind);
    put_field(w, "detail", "macro");
    put_field(w, "uri", uri_of(macro.file));
    w.Key("range");
    put_range(w, range);
    w.Key("selectionRange");
    put_range(w, range);
    // Tells the macro's item from a function's of the same name in later requests.
    w.Key("data");
    w.StartObject();
    w.Key("macro");
    w.Bool(true);
    w.EndObject();
    w.EndObject();
  }

  void put_location(JsonWriter& w, FileId file, const Range& range) const {
    w.StartObject();
    put_field(w, "uri", uri_of(file));
    w.Key("range");
    put_range(w, range);
    w.EndObject();
  }

  void put_item(JsonWriter& w, FunctionId f) {
    const Function& fn = graph().functions[f];
    const std::string& path = graph().files[fn.file].path;
    const Range range = definition_range(f);
    w.StartObject();
    put_field(w, "name", graph().names[fn.name]);
    w.Key("kind");
    w.Int(kFunctionKind);
    // The file's path within its folder tells apart definitions of the same name.
    std::string_view detail = path;
    if (const std::optional<std::uint32_t> folder = session_.folder_of(path)) {
      detail.remove_prefix(session_.folders_[*folder].real.size());
    }
    while (!detail.empty() && (detail.front() == '/' || detail.front() == '\\'))
      detail.remove_prefix(1);
    put_field(w, "detail", detail);
    put_field(w, "uri", uri_of(fn.file));
    w.Key("range");
    put_range(w, range);
    w.Key("selectionRange");
    put_range(w, range);
    w.EndObject();
  }

 private:
  [[nodiscard]] std::string uri_of(FileId file) const {
    const std::string& path = graph().files[file].path;
    const std::optional<std::uint32_t> folder = session_.folder_of(path);
    return folder ? session_.uri_of(path, *folder) : uri_of_path(path);
  }

  const SiteText& text_of(FileId file) {
    std::shared_ptr<const SiteText>& text = texts_[file];
    if (!text) text = session_.site_text(state_, graph().files[file].path);
    return *text;
  }

  const Session& session_;
  std::shared_ptr<const WorkspaceState> state_;
  std::unordered_map<FileId, std::shared_ptr<const SiteText>> texts_;
};

std::optional<std::uint32_t> Session::folder_of(std::string_view path) const {
  for (std::uint32_t i = 0; i < folders_.size(); ++i) {
    if (is_inside(path, folders_[i].real)) return i;
  }
  return std::nullopt;
}

std::shared_ptr<const SiteText> Session::site_text(
    const std::shared_ptr<const WorkspaceState>& state, const std::string& path) const {
  // The texts answers needed are kept for the next answers while the state stays the same
  // (an edit makes a new state), up to a bound, past which the oldest are let go.
  if (text_state_.lock() != state) {
    texts_.clear();
    text_order_.clear();
    text_bytes_ = 0;
    text_state_ = state;
  }
  if (const auto it = texts_.find(path); it != texts_.end()) return it->second;
  auto text = std::make_shared<const SiteText>(text_of(path));
  text_bytes_ += text->size();
  texts_.emplace(path, text);
  text_order_.push_back(path);
  while (text_bytes_ > kKeptTextBytes && text_order_.size() > 1) {
    const auto oldest = texts_.find(text_order_.front());
    text_bytes_ -= oldest->second->size();
    texts_.erase(oldest);
    text_order_.pop_front();
  }
  return text;
}

std::string Session::text_of(const std::string& path) const {
  if (const auto doc = documents_.find(path); doc != documents_.end()) return doc->second.text;
  Result<WholeFile> file = read_whole_file(path);
  if (!file.ok()) return {};
  return std::string(file->contents.bytes());
}

namespace {

// Returns the macro a call hierarchy item names, when it names one (its data says so).
std::optional<std::uint32_t> item_macro(Answer& answer, const Json& params,
                                        const std::function<Place(std::string_view)>& place_of) {
  const Json& item = member(params, "item");
  const Json* data = optional_member(item, "data");
  if (data == nullptr || !data->IsObject()) return std::nullopt;
  const Json* macro = optional_member(*data, "macro");
  if (macro == nullptr || !macro->IsBool() || !macro->GetBool()) return std::nullopt;
  const std::optional<FileId> file = answer.file_at(place_of(string_member(item, "uri")));
  if (!file) return std::nullopt;
  const std::optional<NameId> name = answer.graph().names.find(string_member(item, "name"));
  if (!name) return std::nullopt;
  return answer.macro_named(*name, *file);
}

// Returns the function a call hierarchy item names: the definition of its name at its
// selection's start, else (the file changed since the item was made) the first definition of
// its name in the file.
std::optional<FunctionId> item_function(Answer& answer, const Json& params,
                                        const std::function<Place(std::string_view)>& place_of) {
  const Json& item = member(params, "item");
  const Place place = place_of(string_member(item, "uri"));
  const std::string_view name = string_member(item, "name");
  const Position start = position_value(member(member(item, "selectionRange"), "start"));
  const std::optional<FileId> file = answer.file_at(place);
  if (!file) return std::nullopt;
  // One place may hold several definitions (made by one macro invocation): its name tells.
  for (const FunctionId at : answer.definitions_at(*file, start)) {
    if (answer.graph().name_of(at) == name) return at;
  }
  for (FunctionId f = 0; f < answer.graph().functions.size(); ++f) {
    const Function& fn = answer.graph().functions[f];
    if (fn.file == *file && answer.graph().names[fn.name] == name) return f;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FunctionId> Session::function_at(Answer& answer, const Json& params) const {
  const Place place = document_place(params);
  const Position p = position_value(member(params, "position"));
  const std::optional<FileId> file = answer.file_at(place);
  if (!file) return std::nullopt;
  return answer.function_at(*file, p);
}

void Session::prepare_call_hierarchy(JsonWriter& w, const Json& params) {
  Answer answer(*this);
  const std::optional<FunctionId> f = answer.ready() ? function_at(answer, params) : std::nullopt;
  // On a macro's invocation, the macro first, then what the call there binds to.
  std::optional<std::uint32_t> macro;
  if (answer.ready()) {
    if (const std::optional<FileId> file = answer.file_at(document_place(params))) {
      macro = answer.macro_at(*file, position_value(member(params, "position")));
    }
  }
  if (!f && !macro) {
    w.Null();
    return;
  }
  w.StartArray();
  if (macro) answer.put_macro_item(w, *macro);
  if (!f) {
    w.EndArray();
    return;
  }
  // On a definition, every definition made there (a macro's invocation may make several).
  std::vector<FunctionId> here;
  if (const std::optional<FileId> file = answer.file_at(document_place(params))) {
    here = answer.definitions_at(*file, position_value(member(params, "position")));
  }
  if (here.empty()) here.push_back(*f);
  for (const FunctionId d : here) answer.put_item(w, d);
  w.EndArray();
}

namespace {

// Writes one entry of a list of incoming or outgoing calls: under `key` ("from" or "to") the
// item of the function `other`, and `ranges`.
void put_calls(JsonWriter& w, Answer& answer, std::string_view key, FunctionId other,
               const std::vector<Range>& ranges) {
  w.StartObject();
  w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  answer.put_item(w, other);
  w.Key("fromRanges");
  w.StartArray();
  for (const Range& range : ranges) put_range(w, range);
  w.EndArray();
  w.EndObject();
}

// Returns the ranges of `sites` in `file`: of each site's own name, or with `by_macro` of the
// macro invoked there.
std::vector<Range> ranges_of(Answer& answer, FileId file, const std::vector<Site>& sites,
                             bool by_macro = false) {
  std::vector<Range> ranges;
  ranges.reserve(sites.size());
  for (Site site : sites) {
    if (by_macro) site.name = site.via;
    ranges.push_back(answer.site_range(file, site));
  }
  return ranges;
}

}  // namespace

void Session::incoming_calls(JsonWriter& w, const Json& params) {
  Answer answer(*this);
  w.StartArray();
  const auto place = [&](std::string_view uri) { return place_of(uri); };
  if (answer.ready()) {
    // A macro's callers are the functions that invoke it, at each invocation.
    const std::optional<std::uint32_t> macro = item_macro(answer, params, place);
    const std::optional<FunctionId> f = macro ? std::nullopt : item_function(answer, params, place);
    const std::vector<Calls> callers = macro ? answer.macro_users(*macro)
                                       : f   ? answer.incoming(*f)
                                             : std::vector<Calls>();
    for (const Calls& calls : callers) {
      const FileId caller = answer.graph().functions[calls.function].file;
      put_calls(w, answer, "from", calls.function,
                ranges_of(answer, caller, calls.sites, macro.has_value()));
    }
  }
  w.EndArray();
}

void Session::outgoing_calls(JsonWriter& w, const Json& params) {
  Answer answer(*this);
  w.StartArray();
  const auto place = [&](std::string_view uri) { return place_of(uri); };
  if (answer.ready()) {
    if (const std::optional<std::uint32_t> m = item_macro(answer, params, place)) {
      // What a macro expands to: the functions its invocations call, from its #define.
      const std::vector<Range> at_define{answer.macro_range(*m)};
      for (const FunctionId callee : answer.macro_callees(*m)) {
        put_calls(w, answer, "to", callee, at_define);
      }
    } else if (const std::optional<FunctionId> f = item_function(answer, params, place)) {
      const FileId file = answer.graph().functions[*f].file;
      for (const Calls& calls : answer.outgoing(*f)) {
        put_calls(w, answer, "to", calls.function, ranges_of(answer, file, calls.sites));
      }
    }
  }
  w.EndArray();
}

void Session::definition(JsonWriter& w, const Json& params) {
  Answer answer(*this);
  const std::optional<FunctionId> f = answer.ready() ? function_at(answer, params) : std::nullopt;
  if (!f) {
    w.Null();
    return;
  }
  answer.put_location(w, answer.graph().functions[*f].file, answer.definition_range(*f));
}

void Session::references(JsonWriter& w, const Json& params) {
  bool declaration = false;
  if (const Json* context = optional_member(params, "context")) {
    const Json* include = optional_member(*context, "includeDeclaration");
    declaration = include != nullptr && include->IsBool() && include->GetBool();
  }
  Answer answer(*this);
  const std::optional<FunctionId> f = answer.ready() ? function_at(answer, params) : std::nullopt;
  if (!f) {
    w.Null();
    return;
  }
  w.StartArray();
  if (declaration) {
    answer.put_location(w, answer.graph().functions[*f].file, answer.definition_range(*f));
  }
  for (const Calls& calls : answer.incoming(*f)) {
    const FileId caller = answer.graph().functions[calls.function].file;
    for (const Site& site : calls.sites) {
      answer.put_location(w, caller, answer.site_range(caller, site));
    }
  }
  w.EndArray();
}

void Session::document_symbol(JsonWriter& w, const Json& params) {
  const Place place = document_place(params);
  Answer answer(*this);
  w.StartArray();
  const std::optional<FileId> file = answer.ready() ? answer.file_at(place) : std::nullopt;
  if (file) {
    const CallGraph& g = answer.graph();
    for (FunctionId f = 0; f < g.functions.size(); ++f) {
      if (g.functions[f].file != *file) continue;
      const Range range = answer.definition_range(f);
      w.StartObject();
      put_field(w, "name", g.name_of(f));
      w.Key("kind");
      w.Int(kFunctionKind);
      w.Key("range");
      put_range(w, range);
      w.Key("selectionRange");
      put_range(w, range);
      w.EndObject();
    }
  }
  w.EndArray();
}

namespace {

// Returns true when `text` holds `query` at `at`, in either case.
bool holds_at(std::string_view text, std::string_view query, std::size_t at) {
  for (std::size_t i = 0; i < query.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
        std::tolower(static_cast<unsigned char>(query[i])))
      return false;
  }
  return true;
}

}  // namespace

void Session::workspace_symbol(JsonWriter& w, const Json& params) {
  const std::string_view query = string_member(params, "query");
  Answer answer(*this);
  w.StartArray();
  if (answer.ready()) {
    const CallGraph& g = answer.graph();
    // The definitions whose names begin with the query, then those that hold it elsewhere,
    // each group by name and then input order; the macros whose expansions made calls
    // among them (a definition's kind after the functions').
    struct Found {
      int group = 0;
      bool macro = false;
      std::uint32_t id = 0;  // a function, or an index in CallGraph::macros
    };
    const auto name_of = [&](const Found& f) {
      return f.macro ? std::string_view(g.names[g.macros[f.id].name]) : g.name_of(f.id);
    };
    const auto group_of = [&](std::string_view name) {
      if (query.size() > name.size()) return -1;
      if (holds_at(name, query, 0)) return 0;
      for (std::size_t at = 1; at + query.size() <= name.size(); ++at) {
        if (holds_at(name, query, at)) return 1;
      }
      return -1;
    };
    std::vector<Found> found;
    for (FunctionId f = 0; f < g.functions.size(); ++f) {
      if (const int group = group_of(g.name_of(f)); group >= 0) found.push_back({group, false, f});
    }
    for (std::uint32_t m = 0; m < g.macros.size(); ++m) {
      if (const int group = group_of(g.names[g.macros[m].name]); group >= 0) {
        found.push_back({group, true, m});
      }
    }
    std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
      if (a.group != b.group) return a.group < b.group;
      return name_of(a) < name_of(b);
    });
    if (found.size() > kSymbolLimit) found.resize(kSymbolLimit);
    for (const Found& f : found) {
      w.StartObject();
      put_field(w, "name", name_of(f));
      w.Key("kind");
      if (f.macro) {
        w.Int(g.macros[f.id].function_like ? kFunctionKind : kConstantKind);
        put_field(w, "containerName", "macro");
        w.Key("location");
        answer.put_location(w, g.macros[f.id].file, answer.macro_range(f.id));
      } else {
        w.Int(kFunctionKind);
        w.Key("location");
        answer.put_location(w, g.functions[f.id].file, answer.definition_range(f.id));
      }
      w.EndObject();
    }
  }
  w.EndArray();
}

}  // namespace corvane::lsp
