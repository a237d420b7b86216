#include "scan/source_text.h"

namespace corvane {

std::optional<SourceText> load_source(const std::string& path, ByteSink& err) {
  report(err, {"    can't find ", path, "\n"});
  return std::nullopt;
}

}  // namespace corvane
