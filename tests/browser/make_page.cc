// Test tool: makes the call graph page of a graph given as corvane-graph's JSON (a
// hand-made graph), as the program would make it of the same graph.
//   corvane_make_page graph.json page.html [--title=TEXT] [--link=TEMPLATE]
// The link template is taken as it stands, unchecked, so that the page's own check is tested.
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
    fn.callees_begin = static_cast<std::uint32_t>(g.callees.size());
    for (const json& c : f.at("calls")) {
      corvane::Callee callee;
      callee.name = g.names.intern(bytes_of(c, "name"));
      if (c.at("to").is_null()) {
        callee.undefined = c.at("undefined").get<std::uint32_t>();
      } else {
        callee.target = c.at("to").get<std::uint32_t>();
      }
      callee.lines_begin = static_cast<std::uint32_t>(g.call_lines.size());
      for (const json& line : c.at("lines")) g.call_lines.push_back(line.get<std::uint32_t>());
      callee.lines_end = static_cast<std::uint32_t>(g.call_lines.size());
      g.callees.push_back(callee);
    }
    fn.callees_end = static_cast<std::uint32_t>(g.callees.size());
    g.functions.push_back(fn);
  }
  for (const json& u : doc.at("undefined")) {
    g.undefined.push_back({.name = g.names.intern(bytes_of(u, "name"))});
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
