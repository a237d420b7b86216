// The JSON of the protocol through RapidJSON: reading a request's parameters, with a
// protocol error for each that is missing or of the wrong type, and writing the shapes
// that answers share.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corvane_graph/lsp/positions.h"

namespace corvane::lsp {

using Json = rapidjson::Value;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The error codes of JSON-RPC and of the protocol.
enum class ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestCancelled = -32800,
  kRequestFailed = -32803,
};

// A request that can't be answered: the error response's code and message.
struct ProtocolError : std::runtime_error {
  ProtocolError(ErrorCode error_code, const std::string& text)
      : std::runtime_error(text), code(error_code) {}
  ErrorCode code;
};

// Returns the member `key` of the object `value`; throws InvalidParams when `value` is no
// object or has no such member.
const Json& member(const Json& value, const char* key);

// Returns the member `key` of `value` when it is there, else null.
const Json* optional_member(const Json& value, const char* key);

// Returns the string member `key`; throws InvalidParams when it is missing or no string.
std::string_view string_member(const Json& value, const char* key);

// Returns the member `key` as an unsigned 32-bit number; throws InvalidParams otherwise.
std::uint32_t uint_member(const Json& value, const char* key);

// Returns the position object `value` ({line, character}); throws InvalidParams otherwise.
Position position_value(const Json& value);

// Returns the range object `value` ({start, end}); throws InvalidParams otherwise.
Range range_value(const Json& value);

// Writes `text` as a JSON string, each byte of an ill-formed UTF-8 sequence as U+FFFD.
void put_string(JsonWriter& w, std::string_view text);

// Writes {line, character}.
void put_position(JsonWriter& w, const Position& p);

// Writes {start, end}.
void put_range(JsonWriter& w, const Range& r);

// Writes the key `key` and the string `text`.
void put_field(JsonWriter& w, std::string_view key, std::string_view text);

}  // namespace corvane::lsp
