#include "platform/folder_watch.h"

#include <cerrno>

namespace corvane {

// Not supported here: the server relies on the client's watching.
struct FolderWatch::State {};

FolderWatch::FolderWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

FolderWatch::~FolderWatch() = default;

Result<std::unique_ptr<FolderWatch>> FolderWatch::start(const std::vector<std::string>&) {
  return SystemError{ENOSYS, "watching folders is not supported on this system"};
}

void FolderWatch::add_folder(const std::string&) {}

Result<std::vector<std::string>> FolderWatch::wait(int) {
  return SystemError{ENOSYS, "watching folders is not supported on this system"};
}

}  // namespace corvane
