#include "graph/def_table.h"

namespace corvane {

std::unique_ptr<DefTable> build_def_table(const std::string& /*path*/, int /*count*/,
                                          ByteSink& /*err*/) {
  return std::make_unique<DefTable>();
}

const NameNode* link_calls(DefTable* /*table*/) {
  return nullptr;
}

const NameNode* find_definition(DefTable* /*table*/, std::string_view /*name*/) {
  return nullptr;
}

}  // namespace corvane
