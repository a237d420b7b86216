#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "platform/posix/retry.h"

namespace corvane {

namespace fs = std::filesystem;

struct FolderWatch::State {
  int fd = -1;
  std::unordered_map<int, std::string> folders;  // by watch descriptor
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

FolderWatch::FolderWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

FolderWatch::~FolderWatch() = default;

Result<std::unique_ptr<FolderWatch>> FolderWatch::start(const std::vector<std::string>& roots) {
  auto state = std::make_unique<State>();
  state->fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (state->fd < 0) return system_error(errno);
  for (const std::string& root : roots) {
    const int wd = ::inotify_add_watch(state->fd, root.c_str(), kEvents);
    if (wd < 0) return system_error(errno);
    state->folders[wd] = root;
  }
  std::unique_ptr<FolderWatch> watch(new FolderWatch(std::move(state)));
  for (const std::string& root : roots) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) watch->add_folder(it->path().string());
    }
  }
  return watch;
}

void FolderWatch::add_folder(const std::string& folder) {
  const int wd = ::inotify_add_watch(state_->fd, folder.c_str(), kEvents);
  if (wd < 0) {
    ++unwatched_;
    return;
  }
  state_->folders[wd] = folder;
}

Result<std::vector<std::string>> FolderWatch::wait(int timeout_ms) {
  std::vector<std::string> changed;
  pollfd ready{state_->fd, POLLIN, 0};
  const int n = platform_detail::retry_interrupted([&] { return ::poll(&ready, 1, timeout_ms); });
  if (n < 0) return system_error(errno);
  if (n == 0) return changed;
  alignas(inotify_event) std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t got = platform_detail::retry_interrupted(
        [&] { return ::read(state_->fd, buffer.data(), buffer.size()); });
    if (got < 0) {
      if (errno == EAGAIN) break;
      return system_error(errno);
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const std::string name(buffer.data() + at + sizeof event);
      at += sizeof event + event.len;
      const auto folder = state_->folders.find(event.wd);
      if (event.mask & IN_IGNORED) {
        if (folder != state_->folders.end()) state_->folders.erase(folder);
        continue;
      }
      if (folder == state_->folders.end() || name.empty()) continue;
      const std::string path = folder->second + "/" + name;
      if (event.mask & IN_ISDIR) {
        // A folder made (or moved) in is watched, and the files already in it count.
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
          add_folder(path);
          std::error_code ec;
          for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end;
               it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
              add_folder(it->path().string());
            } else {
              changed.push_back(it->path().string());
            }
          }
        }
        continue;
      }
      changed.push_back(path);
    }
  }
  return changed;
}

}  // namespace corvane
