// Changes to the files below folders, as the system reports them: for a server whose client
// does not watch files for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace corvane {

class FolderWatch {
 public:
  // Starts watching `roots` and every folder below them (links to folders are not
  // followed); a folder made later is watched too. Fails with the system's reason when a
  // root can't be watched, and on systems where watching is not supported (Windows).
  [[nodiscard]] static Result<std::unique_ptr<FolderWatch>> start(
      const std::vector<std::string>& roots);

  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();

  // Waits at most `timeout_ms` milliseconds for a change; returns the paths of the files
  // written, made, moved or removed since the last call, in the order reported (possibly
  // none, and a path more than once). Fails with the system's reason.
  [[nodiscard]] Result<std::vector<std::string>> wait(int timeout_ms);

  // Returns the number of folders that could not be watched (the system's limit reached).
  [[nodiscard]] std::size_t unwatched() const { return unwatched_; }

 private:
  struct State;
  explicit FolderWatch(std::unique_ptr<State> state);
  // Watches `folder` itself; counts it unwatched when the system refuses.
  void add_folder(const std::string& folder);

  std::unique_ptr<State> state_;
  std::size_t unwatched_ = 0;
};

}  // namespace corvane
