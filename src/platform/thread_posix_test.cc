#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace corvane {
namespace {

// Returns the address space this process has mapped, in KiB, or -1 when it can't be told.
long mapped_kib() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmSize:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// Caps this process's address space at 1 GiB above what it has mapped while it lives, and
// lifts the cap again at its end.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(long mapped_kib) {
    ok_ =
        mapped_kib > 0 && ::getrlimit(RLIMIT_AS, &saved_) == 0 && saved_.rlim_max == RLIM_INFINITY;
    if (!ok_) return;
    rlimit capped = saved_;
    capped.rlim_cur = (static_cast<rlim_t>(mapped_kib) << 10) + (rlim_t{1} << 30);
    ok_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
  }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
  ~AddressSpaceCap() {
    if (ok_) (void)::setrlimit(RLIMIT_AS, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST(ThreadPosix, UnderACapLeavesNothingOfItsStackOnceJoined) {
  // ThreadSanitizer wants stacks larger than a capped run gives its threads (the run then
  // goes on one thread, as when no thread can be had); its preset names its options.
  if (std::getenv("TSAN_OPTIONS") != nullptr)
    GTEST_SKIP() << "stacks too small for ThreadSanitizer";
  const long before = mapped_kib();
  const AddressSpaceCap cap(before);
  if (!cap.ok()) GTEST_SKIP() << "the address space can't be capped and lifted here";
  {
    std::vector<Thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([] {
        // Most of the stack is used, which a stack of the right size holds.
        volatile char deep[192 * 1024];
        std::memset(const_cast<char*>(deep), 1, sizeof deep);
      });
    }
  }
  // A stack kept after its thread ended holds megabytes; a few pages of the heap may stay.
  EXPECT_LT(mapped_kib() - before, 1024);
}

}  // namespace
}  // namespace corvane
