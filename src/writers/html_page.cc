#include "writers/html_page.h"

#include <cstddef>

#include "writers/page_template.h"

namespace corvane {

bool write_script_safe_json(std::string_view json, ByteSink& out) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    std::string_view escape;
    std::size_t length = 1;
    switch (json[i]) {
      case '<':
        escape = "\\u003c";
        break;
      case '>':
        escape = "\\u003e";
        break;
      case '&':
        escape = "\\u0026";
        break;
      case '\xe2':  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8
        if (json.substr(i + 1, 2) == "\x80\xa8") {
          escape = "\\u2028";
          length = 3;
        } else if (json.substr(i + 1, 2) == "\x80\xa9") {
          escape = "\\u2029";
          length = 3;
        }
        break;
      default:
        break;
    }
    if (escape.empty()) continue;
    out.write(json.substr(done, i - done));
    out.write(escape);
    done = i + length;
    i = done - 1;
  }
  out.write(json.substr(done));
  return out.ok();
}

bool write_html_page(std::string_view json, ByteSink& out) {
  out.write(page_head());
  const bool written = write_script_safe_json(json, out);
  out.write(page_tail());
  return out.flush() && written;
}

}  // namespace corvane
