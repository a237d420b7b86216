// The number of threads a run uses, from a setting such as the CORVANE_THREADS variable.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane::pipeline {

// The most threads a setting can ask for; larger values are taken as this.
inline constexpr std::size_t kMaxThreads = 256;

// Returns the thread count that `setting` asks for: a decimal number from 1 up (above
// kMaxThreads taken as kMaxThreads). An absent or empty setting, 0, and anything but
// decimal digits give `cores`, itself taken as 1 when it is 0 (unknown) and as
// kMaxThreads above that. Cannot fail.
[[nodiscard]] std::size_t thread_count(std::optional<std::string_view> setting, std::size_t cores);

// Returns the thread count that the CORVANE_THREADS environment variable asks for, read as
// thread_count reads a setting, with the cores this process may run on as the fallback.
// Cannot fail.
[[nodiscard]] std::size_t thread_count_from_environment();

}  // namespace corvane::pipeline
