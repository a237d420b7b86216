#include "tree/printer.h"

namespace corvane {

int print_forest(const NameNode* /*first*/, int /*nest*/, const TreeGlyphs& /*glyphs*/,
                 ByteSink& /*out*/, ByteSink& /*err*/) {
  return 0;
}

}  // namespace corvane
