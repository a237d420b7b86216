#include "writers/html_page.h"

#include <cstddef>

#include "writers/page_template.h"

namespace corvane {

bool write_script_safe_json(std::string_view json, ByteSink& out) {
  std::size_t done = 0;  // json[0, done) is written
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    std::string_view replacement;
    std::size_t length = 1;
    if (in_string && c == '\\') {
      ++i;  // the escaped byte is one of "\/bfnrtu and stays
      continue;
    }
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        if (in_string) continue;  // not valid JSON; kept as it is
        break;                    // white space between tokens is dropped
      case '<':
        replacement = "\\u003c";
        break;
      case '>':
        replacement = "\\u003e";
        break;
      case '&':
        replacement = "\\u0026";
        break;
      case '\xe2':  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8
        if (json.substr(i + 1, 2) == "\x80\xa8") {
          replacement = "\\u2028";
        } else if (json.substr(i + 1, 2) == "\x80\xa9") {
          replacement = "\\u2029";
        } else {
          continue;
        }
        length = 3;
        break;
      default:
        continue;
    }
    out.write(json.substr(done, i - done));
    out.write(replacement);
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
