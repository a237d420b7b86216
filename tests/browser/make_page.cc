// Test tool: makes the call graph page of a graph given as corvane-graph's JSON (a
// hand-made graph), as the program would make it of the same graph.
//   corvane_make_page graph.json page.html [--title=TEXT] [--link=TEMPLATE] [--group=BY]
// The link template is taken as it stands, unchecked, so that the page's own check is tested.
// Beyond the JSON's members a fixture may set what the reader of C finds: a function's
// "static", "conditional" and "via" (a macro's name); a call's "kind" ("indirect" or
// "reference"), and beside its "lines" "via" (a macro's name or null each) and
// "conditional" (booleans); an undefined name's "macro"; the graph's "macros" ([{name, file,
// line}]) and "unowned_references" (a count by function).
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/writers/html_page.h"

namespace {

using nlohmann::json;

// Returns the bytes of member `key` of `j`: those in `key`_hex when it is there.
std::string bytes_of(const json& j, const std::string& key) {
  const auto hex = j.find(key + "_hex");
  if (hex == j.end()) return j.at(key).get<std::string>();
  const std::string digits = hex->get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

corvane::CallGraph graph_of(const json& doc) {
  corvane::CallGraph g;
  for (const json& f : doc.at("files")) {
    corvane::GraphFile file;
    file.path = bytes_of(f, "path");
    if (f.at("status") == "scanned") {
      file.lines = f.value("lines", 0U);
    } else {
      file.reason = f.value("reason", std::string("skipped"));
    }
    g.files.push_back(std::move(file));
  }
  for (const json& f : doc.at("functions")) {
    corvane::Function fn;
    fn.name = g.names.intern(bytes_of(f, "name"));
    fn.file = f.at("file").get<std::uint32_t>();
    fn.line = f.at("line").get<std::uint32_t>();
    fn.is_static = f.value("static", false);
    fn.conditional = f.value("conditional", false);
    if (f.contains("via")) fn.via = g.names.intern(f.at("via").get<std::string>());
    fn.callees_begin = static_cast<std::uint32_t>(g.callees.size());
    for (const json& c : f.at("calls")) {
      corvane::Callee callee;
      callee.name = g.names.intern(bytes_of(c, "name"));
      if (c.at("to").is_null()) {
        callee.undefined = c.value("undefined", corvane::kNoId);
      } else {
        callee.target = c.at("to").get<std::uint32_t>();
      }
      const std::string kind = c.value("kind", std::string("direct"));
      if (kind == "indirect") callee.kind = corvane::CallKind::kIndirect;
      if (kind == "reference") callee.kind = corvane::CallKind::kReference;
      callee.lines_begin = static_cast<std::uint32_t>(g.call_lines.size());
      const json vias = c.value("via", json::array());
      const json conditions = c.value("conditional", json::array());
      for (std::size_t i = 0; i < c.at("lines").size(); ++i) {
        g.call_lines.push_back(c.at("lines")[i].get<std::uint32_t>());
        g.call_via.push_back(i < vias.size() && vias[i].is_string()
                                 ? g.names.intern(vias[i].get<std::string>())
                                 : corvane::kNoId);
        g.call_conditional.push_back(i < conditions.size() && conditions[i].get<bool>() ? 1 : 0);
      }
      callee.lines_end = static_cast<std::uint32_t>(g.call_lines.size());
      g.callees.push_back(callee);
    }
    fn.callees_end = static_cast<std::uint32_t>(g.callees.size());
    g.functions.push_back(fn);
  }
  // The callers of each function, as the JSON lists them.
  g.caller_offsets.push_back(0);
  for (const json& f : doc.at("functions")) {
    for (const json& c : f.value("callers", json::array())) {
      g.caller_ids.push_back(c.get<std::uint32_t>());
    }
    g.caller_offsets.push_back(static_cast<std::uint32_t>(g.caller_ids.size()));
  }
  for (const json& u : doc.at("undefined")) {
    g.undefined.push_back(
        {.name = g.names.intern(bytes_of(u, "name")), .macro = u.value("macro", corvane::kNoId)});
  }
  for (const json& m : doc.value("macros", json::array())) {
    g.macros.push_back({.name = g.names.intern(m.at("name").get<std::string>()),
                        .file = m.at("file").get<std::uint32_t>(),
                        .line = m.at("line").get<std::uint32_t>()});
  }
  for (const json& n : doc.value("unowned_references", json::array())) {
    g.unowned_references.push_back(n.get<std::uint32_t>());
  }
  for (const json& r : doc.at("roots")) g.roots.push_back(r.get<std::uint32_t>());
  for (const json& d : doc.at("duplicates")) {
    corvane::DuplicateName dup;
    dup.name = g.names.intern(bytes_of(d, "name"));
    dup.functions_begin = static_cast<std::uint32_t>(g.duplicate_ids.size());
    for (const json& id : d.at("functions")) g.duplicate_ids.push_back(id.get<std::uint32_t>());
    dup.functions_end = static_cast<std::uint32_t>(g.duplicate_ids.size());
    g.duplicates.push_back(dup);
  }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: corvane_make_page graph.json page.html [--title=T] [--link=T]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in) {
    std::cerr << "corvane_make_page: cannot read " << argv[1] << '\n';
    return 1;
  }
  const json doc = json::parse(text);
  corvane::PageOptions options;
  options.generator = doc.value("generator", std::string("test"));
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--title=")) options.title = arg.substr(8);
    if (arg.starts_with("--link=")) options.link = arg.substr(7);
    if (arg.starts_with("--group=")) options.group = corvane::parse_grouping(arg.substr(8));
  }
  const corvane::CallGraph graph = graph_of(doc);
  corvane::StringSink page;
  if (!corvane::write_html_page(graph, options, page)) return 1;
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "corvane_make_page: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
