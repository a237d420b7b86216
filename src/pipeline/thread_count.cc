#include "pipeline/thread_count.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cores.h"

namespace corvane::pipeline {

std::size_t thread_count(std::optional<std::string_view> setting, std::size_t cores) {
  const std::size_t fallback = std::clamp<std::size_t>(cores, 1, kMaxThreads);
  if (!setting || setting->empty()) return fallback;
  std::size_t value = 0;
  for (const char c : *setting) {
    if (c < '0' || c > '9') return fallback;
    // Saturates above the maximum, so that no number of digits can overflow.
    value = std::min(value * 10 + static_cast<std::size_t>(c - '0'), kMaxThreads + 1);
  }
  if (value == 0) return fallback;
  return std::min(value, kMaxThreads);
}

std::size_t thread_count_from_environment() {
  const char* setting = std::getenv("CORVANE_THREADS");  // NOLINT(concurrency-mt-unsafe)
  return thread_count(setting != nullptr ? std::optional<std::string_view>(setting) : std::nullopt,
                      usable_cores().value_or(0));
}

}  // namespace corvane::pipeline
