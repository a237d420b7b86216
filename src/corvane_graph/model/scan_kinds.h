// What the scan of a file says of its names beyond their text: the kinds of calls and the
// #include directives, shared by the scanned file and the call graph.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// What a name that is not a definition is: a call, a call through a member or a pointer
// (the name is the member's or the pointer's; it binds to nothing), or a defined function's
// name used as a value (a reference; it is kept only when it binds to a definition).
enum class CallKind : std::uint8_t { kDirect, kIndirect, kReference };

// An #include directive as written: the path between its quotes or angle brackets.
struct IncludeDirective {
  std::string path;
  bool angled = false;
  std::uint32_t line = 0;
  bool operator==(const IncludeDirective&) const = default;
};

}  // namespace corvane
