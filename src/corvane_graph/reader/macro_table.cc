#include "corvane_graph/reader/macro_table.h"

namespace corvane::reader {

std::vector<MacroDefinition> collect_macros(std::span<const Token> /*tokens*/,
                                            std::uint32_t /*file*/) {
  return {};
}

void MacroTable::add(std::vector<MacroDefinition> /*definitions*/) {}

const MacroDefinition* MacroTable::find(std::string_view /*name*/, std::uint32_t /*file*/,
                                        std::span<const std::uint32_t> /*visible*/) const {
  return nullptr;
}

std::size_t MacroTable::size() const {
  return 0;
}

}  // namespace corvane::reader
