#include "scan/source_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "bytes/dos_text.h"
#include "platform/files.h"
#include "scan/trigraph.h"
#include "texts/messages.h"

namespace corvane {

std::size_t read_source(ByteReader& raw, std::span<char> block) {
  char* const out = block.data();
  // The raw bytes go straight into the block and are converted where they lie. Conversion
  // and trigraph replacement never lengthen the text, so every byte is stored at or before
  // the place it was read from, and no byte is overwritten before it has been read.
  const std::size_t read = raw.read_into(block.first(block.size() - 1));
  MemoryReader bytes({out, read});
  DosTextReader in(bytes);
  std::size_t stored = 0;
  for (;;) {
    // Bytes that need no conversion and hold no `?` are taken in bulk; until the first
    // conversion they already stand where they belong.
    const std::span<const char> run = in.plain_run();
    if (!run.empty()) {
      const std::string_view plain(run.data(), run.size());
      const std::size_t n = std::min(plain.find('?'), plain.size());
      if (n > 0) {
        if (out + stored != run.data()) std::memmove(out + stored, run.data(), n);
        stored += n;
        in.skip(n);
        continue;
      }
    }
    // Everything else goes one byte at a time: converted bytes, pushed-back bytes and `?`.
    const int c = in.get();
    if (c == DosTextReader::kEnd) break;
    out[stored++] = static_cast<char>(c);
    if (c == '?' && stored >= 2 && out[stored - 2] == '?') {
      const int meaning = map_trigraph(in);
      if (meaning < 0) break;
      if (meaning > 0) {
        // The meaning takes the first `?`'s place; the next byte goes where the second stood.
        out[stored - 2] = static_cast<char>(meaning);
        --stored;
      }
    }
  }
  out[stored] = '\0';
  return stored;
}

std::unique_ptr<FileReader> open_source(const std::string& path, ByteSink& err) {
  Result<std::unique_ptr<FileReader>> file = FileReader::open(path, FollowLinks::kYes);
  if (!file) {
    messages::say_about(err, messages::kCantFindHead, path);
    return nullptr;
  }
  return std::move(file).value();
}

std::optional<SourceText> load_source(const std::string& path, ByteSink& err) {
  std::unique_ptr<FileReader> file = open_source(path, err);
  if (file == nullptr) return std::nullopt;
  return load_opened_source(std::move(file), path, err);
}

std::optional<SourceText> load_opened_source(std::unique_ptr<FileReader> file,
                                             const std::string& path, ByteSink& err) {
  messages::say_about(err, messages::kNowReadingHead, path);

  const Result<std::uint64_t> size = file->measured_size();
  if (!size || *size > kMaxSourceSize) {
    messages::say(err, messages::kTooBig);
    return std::nullopt;
  }
  const auto n = static_cast<std::size_t>(*size);
  SourceText text;
  try {
    text.bytes = std::make_unique_for_overwrite<char[]>(n + 1);
  } catch (const std::bad_alloc&) {
    file.reset();  // closed before the message
    messages::say(err, messages::kNoMemory);
    return std::nullopt;
  }
  // Never more bytes than were measured, should the file grow while it is read.
  file->set_limit(n);
  text.length = read_source(*file, {text.bytes.get(), n + 1});
  return text;
}

}  // namespace corvane
