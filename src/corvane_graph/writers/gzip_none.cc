// gzip without zlib (the Windows cross build has none): the sources go in stored blocks.
#include "corvane_graph/writers/gzip.h"

namespace corvane {

std::string gzip(std::string_view bytes) {
  return gzip_stored(bytes);
}

bool gzip_compresses() {
  return false;
}

}  // namespace corvane
