// A file's macros as the run-wide table keeps them, made on the worker that read the file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "corvane_graph/reader/file_macros.h"
#include "corvane_graph/reader/macro_definition.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

// The definitions and conditions of one file as a table keeps them, made on the thread that
// read the file: the table takes them as they are, in input order. The parts' buffers are
// sized once, so that the views into them stay where they are when this moves.
struct KeptMacros {
  std::vector<MacroDefinition> definitions;  // each with its file's number and line
  std::vector<std::span<const Token>> conditions;
  struct Parts {
    std::vector<char> spellings;
    std::vector<ReplacementToken> replacements;
    std::vector<std::int32_t> parameter_of;
    std::vector<Need> needs;
    std::vector<Token> conditions;
  } parts;
};

// Returns `macros` as a table keeps them: every spelling copied.
[[nodiscard]] KeptMacros keep_macros(const FileMacros& macros);

}  // namespace corvane::reader
