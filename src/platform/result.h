// The one shape of a platform call that can fail: what it gives, or the system's reason why
// it gave nothing. Callers decide what to say; nothing here prints.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace corvane {

// Why a call failed: the system's error number (0 when no system call failed, as for a
// file too large to hold) and its text.
struct SystemError {
  int number = 0;
  std::string text;
};

// Returns the failure of the error number `number`, with the system's text for it.
[[nodiscard]] SystemError system_error(int number);

// A value of T, or the reason there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(SystemError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The value, or `fallback` when there is none.
  template <typename U>
  [[nodiscard]] T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  // The reason; only when !ok().
  [[nodiscard]] const SystemError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SystemError> state_;
};

// Success, or the reason of the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(SystemError error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  [[nodiscard]] bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  // The reason; only when !ok().
  [[nodiscard]] const SystemError& error() const { return error_; }

 private:
  SystemError error_;
  bool failed_ = false;
};

}  // namespace corvane
