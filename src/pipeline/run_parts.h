// Work split into parts that run side by side: one part on each thread that the system
// gives, the calling thread taking part 0 and every part no thread could be started for.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "platform/thread.h"
#include "platform/thread_memory.h"

namespace corvane::pipeline {

// Runs `part(p)` for every p below `parts`, on up to `parts` threads (this one among them),
// and returns when all have ended. Parts that can't get a thread of their own, for want of
// threads or of memory, run here, after part 0, in order; so do all of them when not even
// the bookkeeping of the threads can be had. Throws the exception of the first part (in
// part order) that threw, once all have ended.
template <typename Part>
void run_parts(std::size_t parts, Part&& part) {
  if (parts == 0) return;
  // Each part keeps its own exception, so that a part that throws leaves the others be.
  std::unique_ptr<std::exception_ptr[]> errors;
  std::vector<Thread> helpers;
  try {
    errors = std::make_unique<std::exception_ptr[]>(parts);
    helpers.reserve(parts - 1);
  } catch (const std::bad_alloc&) {
    // Not even that: every part runs here, one after the other.
    std::exception_ptr first;
    for (std::size_t p = 0; p < parts; ++p) {
      try {
        part(p);
      } catch (...) {
        if (first == nullptr) first = std::current_exception();
      }
    }
    if (first != nullptr) std::rethrow_exception(first);
    return;
  }
  auto run = [&](std::size_t p) {
    try {
      part(p);
    } catch (...) {
      errors[p] = std::current_exception();
    }
  };
  std::size_t started = 1;
  try {
    for (; started < parts && room_for_another_thread(); ++started) {
      helpers.emplace_back([&run, started] { run(started); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the parts left run here.
  } catch (const std::bad_alloc&) {
  }
  run(0);
  for (std::size_t rest = started; rest < parts; ++rest) run(rest);
  helpers.clear();  // joined here
  for (std::size_t p = 0; p < parts; ++p) {
    if (errors[p] != nullptr) std::rethrow_exception(errors[p]);
  }
}

}  // namespace corvane::pipeline
