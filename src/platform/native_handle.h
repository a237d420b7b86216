// The system's own handle of an open file, held by the platform's file classes: a file
// descriptor on POSIX systems, a HANDLE on Windows.
#pragma once

#include <cstdint>

namespace corvane {

using NativeHandle = std::intptr_t;

// The value that holds no open file.
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace corvane
