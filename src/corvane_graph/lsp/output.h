// The server's side of standard output: whole messages, framed, written at once from any
// thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

namespace corvane::lsp {

class Output {
 public:
  // Writes `body` as one framed message, unless an earlier write failed. Returns false when
  // the client can't be reached any more.
  bool send(std::string_view body);

  // Returns true once a write has failed: the client has gone.
  [[nodiscard]] bool gone() const { return gone_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> gone_{false};
};

}  // namespace corvane::lsp
