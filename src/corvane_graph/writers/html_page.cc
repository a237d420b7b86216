#include "corvane_graph/writers/html_page.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/writers/page_template.h"

namespace corvane {
namespace {

// The output stream of the JSON writer: hands every byte to the sink, with the characters
// that could end a script element, or a line in older script parsers, as \u escapes. The
// writer puts them out only inside strings, where the escape means the same character.
class ScriptSafeStream {
 public:
  using Ch = char;

  explicit ScriptSafeStream(ByteSink& out) : out_(out) {}

  void Put(char c) {
    if (pending_ == 1 && c == '\x80') {
      pending_ = 2;
      return;
    }
    if (pending_ == 2 && (c == '\xa8' || c == '\xa9')) {
      out_.write(c == '\xa8' ? "\\u2028" : "\\u2029");
      pending_ = 0;
      return;
    }
    put_pending();
    switch (c) {
      case '<':
        out_.write("\\u003c");
        break;
      case '>':
        out_.write("\\u003e");
        break;
      case '&':
        out_.write("\\u0026");
        break;
      case '\xe2':  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9
        pending_ = 1;
        break;
      default:
        out_.put(c);
        break;
    }
  }

  void Flush() { put_pending(); }

 private:
  // Writes the start of a sequence that turned out to be no line separator.
  void put_pending() {
    if (pending_ >= 1) out_.put('\xe2');
    if (pending_ == 2) out_.put('\x80');
    pending_ = 0;
  }

  ByteSink& out_;
  int pending_ = 0;  // bytes of E2 80 held back
};

// What a JSON container is in the graph, as far as the page's copy needs to know.
enum class Role {
  kOther,
  kRoot,
  kFunctions,
  kFunction,
  kCalls,
  kCall,
  kUndefinedNames,
  kUndefined
};

// Passes the reader's events on to the writer, leaving out the members the page derives.
class PageDataFilter {
 public:
  explicit PageDataFilter(rapidjson::Writer<ScriptSafeStream>& writer) : writer_(writer) {}

  bool Null() {
    if (held_to_) {  // a call's "to": null is left out with its key
      held_to_ = false;
      return true;
    }
    return value() || writer_.Null();
  }
  bool Bool(bool b) { return value() || (put_held_key() && writer_.Bool(b)); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool /*copy*/) {
    return value() || (put_held_key() && writer_.RawValue(s, n, rapidjson::kNumberType));
  }
  bool String(const char* s, rapidjson::SizeType n, bool /*copy*/) {
    return value() || (put_held_key() && writer_.String(s, n));
  }
  // Numbers come as text (kParseNumbersAsStringsFlag), so these are never called.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }

  bool StartObject() {
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    if (!put_held_key()) return false;
    stack_.push_back(stack_.empty() ? Role::kRoot : element_role());
    return writer_.StartObject();
  }
  bool Key(const char* s, rapidjson::SizeType n, bool /*copy*/) {
    if (skipping()) return true;
    const std::string_view key(s, n);
    const Role role = stack_.back();
    key_ = key;
    if (((role == Role::kFunction || role == Role::kUndefined) &&
         (key == "id" || key == "callers")) ||
        (role == Role::kCall && (key == "name" || key == "name_hex"))) {
      skip_depth_ = 1;  // the member's value is left out with it
      return true;
    }
    if (role == Role::kCall && key == "to") {
      held_to_ = true;  // written when its value turns out not to be null
      return true;
    }
    return writer_.Key(s, n);
  }
  bool EndObject(rapidjson::SizeType members) {
    if (skipping()) return end_skipped();
    stack_.pop_back();
    return writer_.EndObject(members);
  }
  bool StartArray() {
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    if (!put_held_key()) return false;
    const Role parent = stack_.empty() ? Role::kOther : stack_.back();
    Role role = Role::kOther;
    if (parent == Role::kRoot && key_ == "functions") role = Role::kFunctions;
    if (parent == Role::kRoot && key_ == "undefined") role = Role::kUndefinedNames;
    if (parent == Role::kFunction && key_ == "calls") role = Role::kCalls;
    stack_.push_back(role);
    return writer_.StartArray();
  }
  bool EndArray(rapidjson::SizeType elements) {
    if (skipping()) return end_skipped();
    stack_.pop_back();
    return writer_.EndArray(elements);
  }

 private:
  bool skipping() const { return skip_depth_ > 0; }

  // Writes a call's held-back "to" key before a value that is not null; returns false when
  // the writer fails.
  bool put_held_key() {
    if (!held_to_) return true;
    held_to_ = false;
    return writer_.Key("to", 2);
  }

  // Called for each scalar; returns true when it belongs to a member left out.
  bool value() {
    if (skip_depth_ == 0) return false;
    if (skip_depth_ == 1) skip_depth_ = 0;  // the left-out value was this scalar
    return true;
  }

  bool end_skipped() {
    --skip_depth_;
    if (skip_depth_ == 1) skip_depth_ = 0;  // the left-out value is complete
    return true;
  }

  // Returns the role of an object that starts inside the current container.
  Role element_role() const {
    switch (stack_.back()) {
      case Role::kFunctions:
        return Role::kFunction;
      case Role::kCalls:
        return Role::kCall;
      case Role::kUndefinedNames:
        return Role::kUndefined;
      default:
        return Role::kOther;
    }
  }

  rapidjson::Writer<ScriptSafeStream>& writer_;
  std::vector<Role> stack_;
  std::string key_;       // the last key read: the reader's text lasts only for the call
  int skip_depth_ = 0;    // 1: the next value is left out; above 1: inside a left-out value
  bool held_to_ = false;  // a call's "to" key read and not yet written
};

}  // namespace

bool write_page_data(std::string_view json, ByteSink& out) {
  ScriptSafeStream stream(out);
  rapidjson::Writer<ScriptSafeStream> writer(stream);
  PageDataFilter filter(writer);
  rapidjson::MemoryStream in(json.data(), json.size());
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag |
                              rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseStopWhenDoneFlag;
  const bool parsed = !reader.Parse<kFlags>(in, filter).IsError();
  stream.Flush();
  // Only white space may follow the value.
  std::size_t rest = in.Tell();
  while (rest < json.size() &&
         (json[rest] == ' ' || json[rest] == '\n' || json[rest] == '\t' || json[rest] == '\r')) {
    ++rest;
  }
  return parsed && rest == json.size() && out.ok();
}

bool write_html_page(std::string_view json, ByteSink& out) {
  out.write(page_head());
  const bool written = write_page_data(json, out);
  out.write(page_tail());
  return out.flush() && written;
}

}  // namespace corvane
