// The call graph as read back from the intermediate file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"

namespace corvane {

struct NameNode {
  const NameNode* next = nullptr;
  const NameNode* children = nullptr;
  std::string_view name;
};

// Placeholder until the table is read back; replaced by the real table.
class DefTable {};

// Reads the intermediate file at `path`, which holds `count` definition lines, into a table.
// Returns null after printing the reason to `err`.
std::unique_ptr<DefTable> build_def_table(const std::string& path, int count, ByteSink& err);

// Binds every call, marks called definitions and returns the first root (null for none).
const NameNode* link_calls(DefTable* table);

// Returns the first definition named `name` with its `next` cleared, or null.
const NameNode* find_definition(DefTable* table, std::string_view name);

}  // namespace corvane
