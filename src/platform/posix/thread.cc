#include "platform/thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <system_error>

#include "platform/posix/memory_cap.h"

namespace corvane {

struct Thread::Native {
  pthread_t id{};
  void* mapping = nullptr;  // the stack and its guard page when mapped here, else null
  std::size_t mapped = 0;
  std::unique_ptr<Task> task;

  Native() = default;
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  ~Native() {
    if (mapping != nullptr) (void)::munmap(mapping, mapped);
  }
};

namespace {

void* run_task(void* task) {
  static_cast<Thread::Task*>(task)->run();
  return nullptr;
}

// Attributes that are destroyed with their owner.
struct Attributes {
  pthread_attr_t attributes{};
  Attributes() {
    if (const int error = ::pthread_attr_init(&attributes); error != 0) {
      throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    }
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() { (void)::pthread_attr_destroy(&attributes); }
};

}  // namespace

Thread::Thread(std::unique_ptr<Task> task) : native_(std::make_unique<Native>()) {
  Native& native = *native_;
  native.task = std::move(task);
  const pthread_attr_t* chosen = nullptr;  // the system's own stack, from its cache
  Attributes attributes;
  if (platform_detail::memory_capped()) {
    // A stack of the program's own, with a guard page below it that an overflow hits.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = platform_detail::kCappedStackSize;
    void* const mapping = ::mmap(nullptr, page + size, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    native.mapping = mapping;
    native.mapped = page + size;
    if (::mprotect(mapping, page, PROT_NONE) != 0) throw std::bad_alloc();
    if (const int error = ::pthread_attr_setstack(&attributes.attributes,
                                                  static_cast<char*>(mapping) + page, size);
        error != 0) {
      throw std::system_error(error, std::generic_category(), "pthread_attr_setstack");
    }
    chosen = &attributes.attributes;
  }
  if (const int error = ::pthread_create(&native.id, chosen, run_task, native.task.get());
      error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_create");
  }
}

Thread::Thread() noexcept = default;

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    native_ = std::move(other.native_);
  }
  return *this;
}

Thread::~Thread() {
  join();
}

void Thread::join() noexcept {
  if (native_ == nullptr) return;
  (void)::pthread_join(native_->id, nullptr);
  native_.reset();  // the stack goes with it
}

}  // namespace corvane
