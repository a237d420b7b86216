#include "scan/source_text.h"

#include <algorithm>

namespace corvane {

SourceText make_source_text(std::string_view bytes) {
  SourceText text;
  text.bytes = std::make_unique<char[]>(bytes.size() + 1);  // zero-filled: the terminator
  std::copy(bytes.begin(), bytes.end(), text.bytes.get());
  text.length = bytes.size();
  return text;
}

}  // namespace corvane
