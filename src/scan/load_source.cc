#include "scan/source_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "platform/dos_text.h"
#include "platform/files.h"
#include "scan/trigraph.h"

namespace corvane {

std::size_t read_source(ByteReader& raw, std::span<char> block) {
  DosTextReader in(raw);
  char* const out = block.data();
  const std::size_t capacity = block.size() - 1;
  std::size_t stored = 0;
  for (;;) {
    // Bytes that need no conversion and hold no `?` are copied in bulk.
    const std::span<const char> run = in.plain_run();
    if (!run.empty()) {
      const std::string_view plain(run.data(), run.size());
      const std::size_t n = std::min({plain.find('?'), plain.size(), capacity - stored});
      if (n > 0) {
        std::memcpy(out + stored, run.data(), n);
        stored += n;
        in.skip(n);
        continue;
      }
    }
    // Everything else goes one byte at a time: converted bytes, pushed-back bytes and `?`.
    if (stored == capacity) break;  // the file grew after it was measured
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

std::optional<SourceText> load_source(const std::string& path, ByteSink& err) {
  std::unique_ptr<FileReader> file = FileReader::open(path, FollowLinks::kYes);
  if (file == nullptr) {
    report(err, {"    can't find ", path, "\n"});
    return std::nullopt;
  }
  report(err, {"    now reading ", path, "\n"});

  const std::optional<std::uint64_t> size = file->measured_size();
  if (!size || *size > kMaxSourceSize) {
    report(err, {"apointed file is too big\n"});
    return std::nullopt;
  }
  const auto n = static_cast<std::size_t>(*size);
  SourceText text;
  try {
    text.bytes = std::make_unique_for_overwrite<char[]>(n + 1);
  } catch (const std::bad_alloc&) {
    file.reset();  // closed before the message
    report(err, {"    *** not enough memory ***\n"});
    return std::nullopt;
  }
  // Never more bytes than were measured, should the file grow while it is read.
  file->set_limit(n);
  text.length = read_source(*file, {text.bytes.get(), n + 1});
  return text;
}

}  // namespace corvane
