// Test helper: a source text made straight from bytes, for the passes to work on.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>

#include "scan/source_text.h"

namespace corvane::testing {

// Returns a text holding a copy of `bytes`, as they are, and a terminator after them.
inline SourceText source_text_of(std::string_view bytes) {
  SourceText text;
  text.bytes = std::make_unique<char[]>(bytes.size() + 1);  // zero-filled: the terminator
  std::copy(bytes.begin(), bytes.end(), text.bytes.get());
  text.length = bytes.size();
  return text;
}

}  // namespace corvane::testing
