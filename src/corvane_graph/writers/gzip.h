// gzip members for the page's embedded sources, which the browser's DecompressionStream reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Returns `bytes` as one gzip member: deflated with zlib where the build has it, else as
// gzip_stored gives it. Cannot fail.
[[nodiscard]] std::string gzip(std::string_view bytes);

// Returns true when gzip compresses; false in a build without zlib, where it stores.
[[nodiscard]] bool gzip_compresses();

// Returns `bytes` as one gzip member of stored (uncompressed) deflate blocks, a form every
// gzip reader takes. Cannot fail.
[[nodiscard]] std::string gzip_stored(std::string_view bytes);

// Returns the CRC-32 of `bytes` as gzip keeps it (the polynomial of ISO 3309).
[[nodiscard]] std::uint32_t crc32_of(std::string_view bytes);

}  // namespace corvane
