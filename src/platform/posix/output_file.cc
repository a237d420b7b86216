#include "platform/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/posix/retry.h"

namespace corvane {
namespace {

using platform_detail::descriptor;
using platform_detail::retry_interrupted;

// Returns true for a signal whose default action ends the program, and which a handler can
// catch: every one but those that stop it, let it go on or are ignored by default.
bool ends_the_program(int number) {
  switch (number) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// Returns true for a signal that an instruction raises as it faults (a bad address, a
// division by zero, a trap), which may not be held back.
bool raised_by_a_fault(int number) {
  return number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL ||
         number == SIGTRAP || number == SIGSYS;
}

// Returns true when the signal `number` that `info` describes was raised by an instruction
// that faults again, and so raises it again, once the handler returns; false for one that
// must be raised again (one sent by a process, or that no instruction repeats).
bool comes_again(int number, const siginfo_t* info) {
  const bool repeated =
      number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL;
  return repeated && info != nullptr && info->si_code > 0;
}

// Returns the signals that end the program; without `faults`, but those raised by a fault.
sigset_t ending_signals(bool faults) {
  sigset_t set;
  sigemptyset(&set);
  for (int number = 1; number < NSIG; ++number) {
    if (ends_the_program(number) && (faults || !raised_by_a_fault(number))) {
      sigaddset(&set, number);
    }
  }
  return set;
}

// The temporary file that no signal ending the program may leave behind. This is the one
// static of the output: a signal handler can reach nothing but statics, and it may only call
// async-signal-safe functions, so the path waits here ready-made, in a fixed buffer. One
// file at a time is covered; another made while one is armed is left to its destructor.
struct PendingRemoval {
  enum State : int { kIdle, kArmed, kRemoving };
  std::array<char, PATH_MAX + 1> path{};
  std::atomic<int> state{kIdle};
  std::array<struct sigaction, NSIG> old{};  // by signal: its disposition before
  std::array<bool, NSIG> caught{};           // by signal: the handler below took it
};
static_assert(std::atomic<int>::is_always_lock_free);

PendingRemoval& pending_removal() {
  static PendingRemoval pending;
  return pending;
}

extern "C" void remove_temporary_and_end(int number, siginfo_t* info, void* /*context*/) {
  PendingRemoval& pending = pending_removal();
  int armed = PendingRemoval::kArmed;
  if (pending.state.compare_exchange_strong(armed, PendingRemoval::kRemoving)) {
    ::unlink(pending.path.data());
    pending.state.store(PendingRemoval::kIdle);
  } else {
    // Another thread's handler is removing it: the program ends once the file is gone.
    while (pending.state.load() == PendingRemoval::kRemoving) {
    }
  }
  // The signal takes its course as it would have without this handler: a fault comes again
  // when this returns, any other signal is raised again, held back until this returns.
  ::sigaction(number, &pending.old[static_cast<std::size_t>(number)], nullptr);
  if (!comes_again(number, info)) ::raise(number);
}

// Makes every signal that ends the program (but SIGKILL) remove `path` before it does.
// Returns false when another file is armed or the path does not fit; the file is then not
// covered.
bool arm_removal(const std::string& path) {
  PendingRemoval& pending = pending_removal();
  if (pending.state.load() != PendingRemoval::kIdle || path.size() >= pending.path.size()) {
    return false;
  }
  // The handler finds the whole path in place before it can see the file armed.
  std::memcpy(pending.path.data(), path.c_str(), path.size() + 1);
  pending.state.store(PendingRemoval::kArmed);
  struct sigaction action {};
  action.sa_sigaction = remove_temporary_and_end;
  // On the alternate stack where there is one, so that a stack overflow can be handled too.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  action.sa_mask = ending_signals(true);
  for (int number = 1; number < NSIG; ++number) {
    const auto n = static_cast<std::size_t>(number);
    pending.caught[n] = false;
    if (!ends_the_program(number) || ::sigaction(number, nullptr, &pending.old[n]) != 0) continue;
    // A signal the program was started to ignore stays ignored.
    if (pending.old[n].sa_handler == SIG_IGN) continue;
    pending.caught[n] = ::sigaction(number, &action, nullptr) == 0;
  }
  return true;
}

// Gives the signals back their earlier dispositions.
void disarm_removal() {
  PendingRemoval& pending = pending_removal();
  pending.state.store(PendingRemoval::kIdle);
  for (int number = 1; number < NSIG; ++number) {
    const auto n = static_cast<std::size_t>(number);
    if (pending.caught[n]) ::sigaction(number, &pending.old[n], nullptr);
    pending.caught[n] = false;
  }
}

// Holds the signals that end the program back from this thread while it lives (but those of
// a faulting instruction), so that the temporary file is armed for removal before such a
// signal can end the program. (A thread of the program that does not block them could still
// take one in between.)
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t held = ending_signals(false);
    ::pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

// Returns the directory part of `path` with its final '/', or "" for a bare name.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates, exclusively, a new file in the directory of `target` named after it, with the
// permissions of a new file under the umask. Returns its descriptor and sets `made` to its
// path; fails with the system's reason.
Result<int> create_beside(const std::string& target, std::string& made) {
  const std::string dir = directory_of(target);
  // The name is kept well below the longest a file system allows.
  const std::string base = target.substr(dir.size()).substr(0, 200);
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed() ^
                         static_cast<std::uint64_t>(::getpid()));
  constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir;
    name += '.';
    name += base;
    name += '.';
    for (int i = 0; i < 8; ++i) name += kLetters[random() % kLetters.size()];
    name += ".tmp";
    const int fd = retry_interrupted([&] {
      return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd >= 0) {
      made = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return system_error(errno);
  }
  return system_error(EEXIST);
}

// Records the reason of error number `number` in `failure` unless one is there already.
void keep_first(std::optional<SystemError>& failure, int number) {
  if (!failure) failure = system_error(number);
}

// Writes all of `bytes` to `fd`; returns 0, or the error number of the write that failed.
int write_all(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = retry_interrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

StandardOutput::StandardOutput(std::size_t capacity) : OutputSink(capacity) {}

Result<void> StandardOutput::commit() {
  flush();
  if (failure_) return *failure_;
  return {};
}

bool StandardOutput::drain(std::span<const char> bytes) {
  if (const int number = write_all(STDOUT_FILENO, bytes); number != 0) {
    keep_first(failure_, number);
    return false;
  }
  return true;
}

// Opens `path` for writing in place, creating it or cutting it to length 0.
Result<std::unique_ptr<OutputFile>> OutputFile::create_in_place(std::string path) {
  const int fd = retry_interrupted([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  });
  if (fd < 0) return system_error(errno);
  return std::unique_ptr<OutputFile>(new OutputFile(fd, std::move(path), {}));
}

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path) {
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The file that the link names is replaced, not the link; a link that names nothing
    // yet gets its file made where it points.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return create_in_place(path);
    target = resolved;
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    std::free(resolved);  // realpath's own buffer
  }
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return system_error(errno);
  if (exists && !S_ISREG(info.st_mode)) return create_in_place(std::move(target));
  if (exists) {
    // A file that may not be written is not replaced either.
    const int probe =
        retry_interrupted([&] { return ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (probe < 0) return system_error(errno);
    ::close(probe);
  }
  const SignalsHeld held;
  std::string temporary;
  Result<int> fd = create_beside(target, temporary);
  if (!fd) {
    // A file that may be written in a directory that may not: only in place.
    if (exists && (fd.error().number == EACCES || fd.error().number == EPERM)) {
      return create_in_place(std::move(target));
    }
    return fd.error();
  }
  std::unique_ptr<OutputFile> file(new OutputFile(*fd, target, temporary));
  if (exists) {
    // The new file gets the old one's owner and group, and then its permission bits. A file
    // of another owner or group that this user can't give to the new one is written in
    // place, keeping what it has.
    struct stat made {};
    if (::fstat(*fd, &made) != 0) return system_error(errno);
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        ::fchown(*fd, info.st_uid, info.st_gid) != 0) {
      file.reset();
      return create_in_place(std::move(target));
    }
    if (::fchmod(*fd, info.st_mode & 0777) != 0) return system_error(errno);
  }
  file->removal_armed_ = arm_removal(temporary);
  return file;
}

OutputFile::OutputFile(NativeHandle handle, std::string target, std::string temporary)
    : OutputSink(std::size_t{1} << 16),
      handle_(handle),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::discard() {
  if (handle_ != kNoHandle) ::close(descriptor(handle_));
  handle_ = kNoHandle;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (removal_armed_) {
    disarm_removal();
    removal_armed_ = false;
  }
}

Result<void> OutputFile::commit() {
  flush();
  if (handle_ == kNoHandle) return failure_ ? *failure_ : system_error(EBADF);
  const int fd = descriptor(handle_);
  // The content is on the disk before its name is: a crash leaves the old file or the new.
  if (!failure_ && !temporary_.empty() && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
    keep_first(failure_, errno);
  }
  handle_ = kNoHandle;
  if (::close(fd) != 0 && errno != EINTR) keep_first(failure_, errno);
  if (!failure_ && !temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      keep_first(failure_, errno);
    } else {
      temporary_.clear();
    }
  }
  discard();
  if (failure_) return *failure_;
  return {};
}

bool OutputFile::drain(std::span<const char> bytes) {
  if (failure_) return false;
  if (const int number = write_all(descriptor(handle_), bytes); number != 0) {
    keep_first(failure_, number);
    return false;
  }
  return true;
}

Result<FileIdentity> identity_of_path(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return system_error(errno);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace corvane
