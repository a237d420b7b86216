// Test tool: wraps a JSON file (a hand-made graph) into the call graph page.
//   corvane_make_page graph.json page.html
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "bytes/byte_sink.h"
#include "corvane_graph/writers/html_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: corvane_make_page graph.json page.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in) {
    std::cerr << "corvane_make_page: cannot read " << argv[1] << '\n';
    return 1;
  }
  corvane::StringSink page;
  if (!corvane::write_html_page(json, page)) return 1;
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "corvane_make_page: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
