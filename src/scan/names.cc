#include "scan/names.h"

namespace corvane {

int extract_names(const SourceText& /*text*/, const std::string& /*temp_path*/, ByteSink& /*err*/) {
  return 0;
}

}  // namespace corvane
