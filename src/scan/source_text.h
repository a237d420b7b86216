// One source file in memory after text conversion and trigraph replacement.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "platform/files.h"

namespace corvane {

// The largest source file that is loaded, in bytes as stored on disk.
inline constexpr std::size_t kMaxSourceSize = 65535;

// At most 65535 bytes of text followed by a NUL terminator. The passes overwrite bytes in
// place and never move a byte or the terminator. A NUL byte from the file is stored like any
// other, and every pass stops at the first NUL, so the text that counts ends there.
struct SourceText {
  std::unique_ptr<char[]> bytes;  // length + 1 bytes; bytes[length] is the terminator
  std::size_t length = 0;

  // Returns every stored byte followed by the terminator, the form the passes work on.
  std::span<char> with_terminator() { return {bytes.get(), length + 1}; }
  std::span<const char> with_terminator() const { return {bytes.get(), length + 1}; }

  // Returns the text as the passes see it: the bytes before the first NUL.
  std::string_view live() const { return {bytes.get()}; }
};

// Reads `path` as a DOS text file with trigraphs replaced, after printing "now reading".
// Returns nullopt after printing the reason to `err` when the file can't be opened (or is a
// directory), is 65536 bytes or more or of a size that can't be measured, or can't be held.
std::optional<SourceText> load_source(const std::string& path, ByteSink& err);

// The two halves of load_source. open_source returns the source at `path` opened, or null
// after printing "can't find" to `err`; load_opened_source then does the rest, from
// "now reading" on.
std::unique_ptr<FileReader> open_source(const std::string& path, ByteSink& err);
std::optional<SourceText> load_opened_source(std::unique_ptr<FileReader> file,
                                             const std::string& path, ByteSink& err);

// Reads at most block.size() - 1 bytes of `raw` into `block` and converts them there by the
// DOS text rules with trigraphs replaced, then stores a NUL after them. Returns the number
// of bytes stored before that NUL; input beyond what fits is left unread. `block` must hold
// at least one byte.
std::size_t read_source(ByteReader& raw, std::span<char> block);

}  // namespace corvane
