// Fuzzes write_page_data, the copy of the graph's JSON that the page embeds. The input is any
// bytes. When the writer takes them, what it wrote must hold no byte that could end the
// script element it stands in ('<', '>', '&', U+2028, U+2029); and where another JSON library
// than the one that wrote it reads the input too, it must read the output, as the input's
// value without the members the writer leaves out: the `id` and `callers` of each function
// and undefined name, the `name` and `name_hex` of each call, and a call's `"to": null`.
// Seeds: fuzz/corpus/page_data.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane_graph/writers/html_page.h"

namespace corvane {
namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

// Removes from `members` the keys named, where it is an object.
void erase_members(nlohmann::json& members, std::initializer_list<const char*> keys) {
  if (!members.is_object()) return;
  for (const char* key : keys) members.erase(key);
}

// Returns `document` without the members that write_page_data leaves out.
nlohmann::json without_derived(nlohmann::json document) {
  if (!document.is_object()) return document;
  if (const auto functions = document.find("functions");
      functions != document.end() && functions->is_array()) {
    for (nlohmann::json& function : *functions) {
      erase_members(function, {"id", "callers"});
      if (!function.is_object()) continue;
      const auto calls = function.find("calls");
      if (calls == function.end() || !calls->is_array()) continue;
      for (nlohmann::json& call : *calls) {
        erase_members(call, {"name", "name_hex"});
        if (call.is_object() && call.contains("to") && call["to"].is_null()) call.erase("to");
      }
    }
  }
  if (const auto undefined = document.find("undefined");
      undefined != document.end() && undefined->is_array()) {
    for (nlohmann::json& name : *undefined) erase_members(name, {"id", "callers"});
  }
  return document;
}

// Returns `text` parsed, or a discarded value when it is not JSON to nlohmann's parser, or
// when an object in it holds a key twice (the parser keeps one of them, the writer both).
nlohmann::json parse_strictly(std::string_view text) {
  std::vector<std::set<std::string>> keys;
  bool twice = false;
  const nlohmann::json::parser_callback_t note =
      [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) keys.emplace_back();
        if (event == Event::object_end) keys.pop_back();
        if (event == Event::key && !keys.back().insert(parsed.get<std::string>()).second)
          twice = true;
        return true;
      };
  nlohmann::json value = nlohmann::json::parse(text, note, false);
  return twice ? nlohmann::json(nlohmann::json::value_t::discarded) : value;
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  StringSink out;
  if (!write_page_data(input, out)) return 0;
  const std::string& written = out.str();
  for (const std::string_view unsafe : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    require(written.find(unsafe) == std::string::npos);
  }
  // Input that nlohmann's parser refuses though the writer takes it (bytes that are not UTF-8,
  // a lone surrogate, a number beyond a double) has no value to compare with; corvane-graph
  // writes none of them.
  const nlohmann::json original = parse_strictly(input);
  if (original.is_discarded()) return 0;
  const nlohmann::json copy = nlohmann::json::parse(written, nullptr, false);
  require(!copy.is_discarded());
  require(copy == without_derived(original));
  return 0;
}
