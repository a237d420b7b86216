// An array of a call graph: a vector while the graph is built, or a view of items that lie
// elsewhere (a saved index mapped into memory), read in place. Both read the same; only a
// built one can be changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace corvane {

template <typename T>
class Column {
 public:
  Column() = default;
  Column(std::vector<T> items) : owned_(std::move(items)) { sync(); }  // NOLINT: implicit
  Column(Column&& other) noexcept { *this = std::move(other); }
  Column& operator=(Column&& other) noexcept {
    if (this != &other) {
      owned_ = std::move(other.owned_);
      data_ = other.data_;
      size_ = other.size_;
      other.owned_.clear();
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  Column& operator=(std::vector<T>&& items) {
    owned_ = std::move(items);
    sync();
    return *this;
  }
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  ~Column() = default;

  // Returns a column of the `size` items at `data`, which must outlive it.
  [[nodiscard]] static Column view(const T* data, std::size_t size) {
    Column c;
    c.data_ = data;
    c.size_ = size;
    return c;
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const T* data() const { return data_; }
  [[nodiscard]] const T* begin() const { return data_; }
  [[nodiscard]] const T* end() const { return data_ + size_; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] const T& front() const { return data_[0]; }
  [[nodiscard]] const T& back() const { return data_[size_ - 1]; }
  [[nodiscard]] std::span<const T> all() const { return {data_, size_}; }

  friend bool operator==(const Column& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const Column& a, const Column& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // Makes a view a built column, its items copied from where they lie.
  void own() {
    if (data_ == owned_.data()) return;
    owned_.assign(data_, data_ + size_);
    sync();
  }

  // Changes, on a built column only (a view's items may lie in memory that can't be written).
  [[nodiscard]] T* data() { return const_cast<T*>(data_); }  // NOLINT: a built column's own
  [[nodiscard]] T* begin() { return data(); }
  [[nodiscard]] T* end() { return data() + size_; }
  [[nodiscard]] T& operator[](std::size_t i) { return data()[i]; }
  [[nodiscard]] T& back() { return data()[size_ - 1]; }
  void push_back(const T& item) {
    owned_.push_back(item);
    sync();
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    T& item = owned_.emplace_back(std::forward<Args>(args)...);
    sync();
    return item;
  }
  void resize(std::size_t n) {
    owned_.resize(n);
    sync();
  }
  void resize(std::size_t n, const T& value) {
    owned_.resize(n, value);
    sync();
  }
  void assign(std::size_t n, const T& value) {
    owned_.assign(n, value);
    sync();
  }
  void reserve(std::size_t n) {
    owned_.reserve(n);
    sync();
  }
  void clear() {
    owned_.clear();
    sync();
  }

 private:
  void sync() {
    data_ = owned_.data();
    size_ = owned_.size();
  }

  std::vector<T> owned_;
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace corvane
