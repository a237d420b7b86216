// A macro that defines a function of a name made from its first argument, as
// `SYSCALL_DEFINE3(read, ...) { ... }` defines `sys_read` (--definer).
#pragma once

#include <string>

namespace corvane::reader {

struct Definer {
  std::string macro;   // the macro's name; it is never expanded
  std::string prefix;  // put before the first argument to make the function's name; may be empty
};

}  // namespace corvane::reader
