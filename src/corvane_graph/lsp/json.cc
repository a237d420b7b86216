#include "corvane_graph/lsp/json.h"

#include <algorithm>

#include "corvane_graph/writers/utf8.h"

namespace corvane::lsp {

const Json& member(const Json& value, const char* key) {
  const Json* found = optional_member(value, key);
  if (found == nullptr) {
    throw ProtocolError(ErrorCode::kInvalidParams, std::string("missing parameter: ") + key);
  }
  return *found;
}

const Json* optional_member(const Json& value, const char* key) {
  if (!value.IsObject()) {
    throw ProtocolError(ErrorCode::kInvalidParams,
                        std::string("not an object where ") + key + " was expected");
  }
  const auto it = value.FindMember(key);
  return it == value.MemberEnd() ? nullptr : &it->value;
}

std::string_view string_member(const Json& value, const char* key) {
  const Json& found = member(value, key);
  if (!found.IsString()) {
    throw ProtocolError(ErrorCode::kInvalidParams, std::string(key) + " is not a string");
  }
  return {found.GetString(), found.GetStringLength()};
}

std::uint32_t uint_member(const Json& value, const char* key) {
  const Json& found = member(value, key);
  if (!found.IsUint()) {
    throw ProtocolError(ErrorCode::kInvalidParams,
                        std::string(key) + " is not an unsigned integer");
  }
  return found.GetUint();
}

Position position_value(const Json& value) {
  return {uint_member(value, "line"), uint_member(value, "character")};
}

Range range_value(const Json& value) {
  return {position_value(member(value, "start")), position_value(member(value, "end"))};
}

void put_string(JsonWriter& w, std::string_view text) {
  // ASCII, as names and URIs nearly always are, is UTF-8 with no need to look further.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || is_utf8(text)) {
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return;
  }
  const std::string shown = to_utf8_lossy(text);
  w.String(shown.data(), static_cast<rapidjson::SizeType>(shown.size()));
}

void put_position(JsonWriter& w, const Position& p) {
  w.StartObject();
  w.Key("line");
  w.Uint(p.line);
  w.Key("character");
  w.Uint(p.character);
  w.EndObject();
}

void put_range(JsonWriter& w, const Range& r) {
  w.StartObject();
  w.Key("start");
  put_position(w, r.start);
  w.Key("end");
  put_position(w, r.end);
  w.EndObject();
}

void put_field(JsonWriter& w, std::string_view key, std::string_view text) {
  w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  put_string(w, text);
}

}  // namespace corvane::lsp
