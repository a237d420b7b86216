// The bytes of a whole file in memory, for both programs' readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

// The bytes of a file.
struct FileContents {
  std::unique_ptr<char[]> data;  // `size` bytes, not zero-filled first: files can be large
  std::size_t size = 0;

  [[nodiscard]] std::string_view bytes() const { return {data.get(), size}; }

  // Empties the contents into a new buffer with room for `expected` bytes and more; returns
  // its capacity. Throws std::bad_alloc when it can't be allocated.
  std::size_t start(std::size_t expected) {
    // No buffer can be larger than the largest distance between two of its bytes.
    constexpr auto kLargest = static_cast<std::size_t>(PTRDIFF_MAX);
    const std::size_t capacity = std::max<std::size_t>(std::min(expected, kLargest - 1) + 1, 4096);
    data = std::make_unique_for_overwrite<char[]>(capacity);
    size = 0;
    return capacity;
  }

  // Doubles the buffer of `capacity` bytes when the contents fill it. Throws std::bad_alloc
  // when it can't be allocated.
  void grow_if_full(std::size_t& capacity) { grow_if_full(capacity, SIZE_MAX - 1); }

  // Doubles the buffer of `capacity` bytes when the contents fill it, but to no more than
  // `limit` + 1 bytes; returns how many more bytes may follow, up to `limit` in all. Throws
  // std::bad_alloc when it can't be allocated.
  std::size_t grow_if_full(std::size_t& capacity, std::size_t limit) {
    if (size == capacity && size < limit) {
      capacity = std::min(capacity > limit / 2 ? limit : capacity * 2, limit) + 1;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), data.get(), size);
      data = std::move(larger);
    }
    return size >= limit ? 0 : std::min(capacity, limit) - size;
  }
};

}  // namespace corvane
