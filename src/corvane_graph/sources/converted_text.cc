/*
 * Converts a file's stored bytes into a buffer that the returned text owns, one byte longer for
 * the terminator.
 */
#include "corvane_graph/sources/converted_text.h"

#include <memory>
#include <span>

#include "bytes/byte_reader.h"

namespace corvane {

SourceText convert_source(std::string_view raw) {
  SourceText text;
  text.bytes = std::make_unique_for_overwrite<char[]>(raw.size() + 1);
  MemoryReader reader(raw);
  text.length = read_source(reader, std::span<char>(text.bytes.get(), raw.size() + 1));
  return text;
}

}  // namespace corvane
