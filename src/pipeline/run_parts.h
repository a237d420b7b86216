// Work split into parts that run side by side: one part on each thread that the system
// gives, the calling thread taking part 0 and every part no thread could be started for.
#pragma once

#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::pipeline {

// Runs `part(p)` for every p below `parts`, on up to `parts` threads (this one among them),
// and returns when all have ended. Parts that can't get a thread of their own run here,
// after part 0. Throws the exception of the first part (in part order) that threw, once
// all have ended.
template <typename Part>
void run_parts(std::size_t parts, Part&& part) {
  if (parts == 0) return;
  std::vector<std::exception_ptr> errors(parts);
  auto run = [&](std::size_t p) {
    try {
      part(p);
    } catch (...) {
      errors[p] = std::current_exception();
    }
  };
  std::size_t started = 1;
  {
    std::vector<std::jthread> helpers;
    try {
      helpers.reserve(parts - 1);
      for (; started < parts; ++started) helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No more threads to be had: the parts left run here.
    } catch (const std::bad_alloc&) {
    }
    run(0);
    for (std::size_t rest = started; rest < parts; ++rest) run(rest);
  }  // the helpers are joined here
  for (const std::exception_ptr& error : errors) {
    if (error != nullptr) std::rethrow_exception(error);
  }
}

}  // namespace corvane::pipeline
