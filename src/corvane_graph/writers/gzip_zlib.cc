// gzip with zlib: the build's choice where zlib is found (see CMakeLists.txt).
#include <zlib.h>

#include <cstddef>

#include "corvane_graph/writers/gzip.h"

namespace corvane {

std::string gzip(std::string_view bytes) {
  z_stream z{};
  // 15 window bits, plus 16 for a gzip wrapper; level 6, zlib's default.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return gzip_stored(bytes);
  }
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  // zlib's interface takes no const input; it does not write through next_in.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) return gzip_stored(bytes);
  out.resize(written);
  return out;
}

bool gzip_compresses() {
  return true;
}

}  // namespace corvane
