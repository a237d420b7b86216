// The system's errors told as the C runtime tells its own; for the platform's Windows
// sources only.
#pragma once

#include <windows.h>

#include <string>

namespace corvane::platform_detail {

// Returns the error number of the C runtime that stands for the system's error `code`, so
// that a reason reads as it does on other systems; 0 for a code without one (among them a
// link that can't be resolved: the C runtime has no text for ELOOP).
[[nodiscard]] int errno_of(DWORD code);

// Returns the reason for the system's error `code`: the C runtime's text of its error
// number where it has one, else the system's own message without its final full stop.
[[nodiscard]] std::string reason_of(DWORD code);

}  // namespace corvane::platform_detail
