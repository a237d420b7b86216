// The one way the passes blank a run of a text's bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace corvane {

// Blanks every byte of `text` from `start` up to, not including, `end`; does nothing unless
// `start` lies before `end`.
inline void blank_range(std::span<char> text, std::size_t start, std::size_t end) {
  if (start < end) std::memset(text.data() + start, ' ', end - start);
}

}  // namespace corvane
