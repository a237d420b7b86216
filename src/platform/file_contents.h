// The bytes of a whole file in memory, for both programs' readers.
#pragma once

#include <algorithm>
#include <cstddef>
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
    const std::size_t capacity = std::max<std::size_t>(expected + 1, 4096);
    data = std::make_unique_for_overwrite<char[]>(capacity);
    size = 0;
    return capacity;
  }

  // Doubles the buffer of `capacity` bytes when the contents fill it. Throws std::bad_alloc
  // when it can't be allocated.
  void grow_if_full(std::size_t& capacity) {
    if (size < capacity) return;
    capacity *= 2;
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(larger.get(), data.get(), size);
    data = std::move(larger);
  }
};

}  // namespace corvane
