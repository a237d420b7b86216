// One source file in memory after text conversion and trigraph replacement.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/byte_sink.h"

namespace corvane {

// At most 65535 bytes of text followed by a NUL terminator. The passes overwrite bytes in
// place and never move a byte or the terminator.
struct SourceText {
  std::unique_ptr<char[]> bytes;  // length + 1 bytes; bytes[length] is the terminator
  std::size_t length = 0;
};

// Reads `path` as a DOS text file with trigraphs replaced. Returns nullopt after printing
// the reason to `err` when the file can't be opened, is too big or can't be held.
std::optional<SourceText> load_source(const std::string& path, ByteSink& err);

}  // namespace corvane
