// Fuzzes the page's data: the strings of names and paths as the page embeds them, and the page
// of a graph scanned from the input. The input is any bytes. A string written must hold no
// byte that could end the script element it stands in ('<', '>', '&', U+2028, U+2029) and
// read back, by a JSON library of its own (nlohmann's), as the string it was; the page's
// data must read as JSON, with one name for each function and undefined name.
// Seeds: fuzz/corpus/page_data.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane_graph/writers/html_page.h"
#include "corvane_graph/writers/utf8.h"
#include "graph_support.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

void require_script_safe(std::string_view written) {
  for (const std::string_view unsafe : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    require(written.find(unsafe) == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string text = to_utf8_lossy(input);
  StringSink out;
  write_script_safe_string(text, out);
  require_script_safe(out.str());
  require(nlohmann::json::parse(out.str()) == text);

  // The input as a source file, its name the input too.
  const CallGraph graph = testing::graph_of({{text + ".c", std::string(input)}});
  StringSink page;
  require(write_html_page(graph, PageOptions{}, page));
  const std::string& html = page.str();
  const std::string_view open = R"(<script type="application/json" id="graph-data">)";
  const std::size_t begin = html.find(open) + open.size();
  const std::string_view element =
      std::string_view(html).substr(begin, html.find("</script", begin) - begin);
  require_script_safe(element);
  const nlohmann::json parsed = nlohmann::json::parse(element);
  require(parsed["names"].size() == graph.functions.size() + graph.undefined.size());
  require(parsed["paths"][0] == text + ".c");
  return 0;
}
