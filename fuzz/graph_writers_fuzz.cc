// Fuzzes corvane-graph's model and writers. The first byte of the input is a control byte,
// the rest up to three source files separated by the byte 0x1D:
//   bit 0     -c (no line comments)
//   bits 1-2  the depth limit: none, 0, 1 or 3
//   bit 3     Shift_JIS glyphs
//   bit 4     file clusters in the picture
// The graph is built as corvane-graph builds it (each file scanned apart, then added in
// order) and written as the tree (roots, then the callers of the first function and of the
// first undefined name), as JSON, which must parse as valid UTF-8 JSON when read back with
// another library than the one that wrote it, and as a picture.
// Seeds: fuzz/corpus/graph_writers.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/source_file.h"
#include "corvane_graph/sources/classic_scan.h"
#include "corvane_graph/writers/dot_writer.h"
#include "corvane_graph/writers/json_writer.h"
#include "corvane_graph/writers/tree_writer.h"

namespace corvane {
namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

std::size_t lines_in(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  GraphBuilder builder;
  for (int file = 0; file < 3 && !rest.empty(); ++file) {
    const std::size_t cut = file == 2 ? std::string_view::npos : rest.find('\x1D');
    const std::string_view text = rest.substr(0, cut);
    add_scanned(builder, "f" + std::to_string(file) + ".c", scan_file(text, (control & 1) != 0));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  const CallGraph graph = builder.finish();

  constexpr std::uint32_t kDepths[] = {kNoId, 0, 1, 3};
  TreeOptions tree;
  tree.depth = kDepths[(control >> 1) & 3];
  tree.glyphs = (control & 8) != 0 ? &kShiftJisGlyphs : &kAsciiGlyphs;
  {
    StringSink out;
    write_tree(graph, graph.roots, tree, out);
    // Each function is expanded once: a line for each root, at most two for each callee.
    require(lines_in(out.str()) <= graph.roots.size() + 2 * graph.callees.size());
  }
  if (!graph.functions.empty()) {
    TreeOptions callers = tree;
    callers.callers = true;
    StringSink out;
    const std::vector<FunctionId> first{0};
    write_tree(graph, first, callers, out);
    require(lines_in(out.str()) <= 1 + 2 * graph.caller_ids.size());
  }
  if (!graph.undefined.empty()) {
    StringSink out;
    write_undefined_callers_tree(graph, 0, tree, out);
  }
  {
    JsonOptions options;
    options.generator = "corvane-graph fuzz";
    StringSink out;
    write_json(graph, options, out);
    // The parser rejects what is not JSON or not UTF-8.
    const nlohmann::json document = nlohmann::json::parse(out.str());
    require(document["functions"].size() == graph.functions.size());
  }
  {
    DotOptions options;
    options.clusters = (control & 16) != 0;
    options.depth = tree.depth;
    StringSink out;
    const std::vector<FunctionId> first{0};
    DotStarts starts;
    if (!graph.functions.empty() && tree.depth != kNoId) starts.functions = first;
    write_dot(graph, starts, options, out);
    require(out.str().ends_with("}\n"));
  }
  return 0;
}
