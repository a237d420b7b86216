// Test helpers: call graphs made from the text of an intermediate file, and compact
// renderings of them for comparison.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane/table/def_table.h"
#include "corvane/table/link.h"
#include "corvane/table/read_table.h"
#include "platform/intermediate_file.h"

namespace corvane::testing {

// The path at which this process's tables are read back: a name of its own in the
// temporary directory, so that test programs running at once never wait for each other.
inline const std::string kTestPath = [] {
  std::random_device device;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string name = "cvn-table-" + std::to_string(device()) + "-" +
                           std::to_string(static_cast<unsigned long long>(now)) + ".tmp";
  return (std::filesystem::temp_directory_path() / name).string();
}();

// Returns the number of lines of `text` that start with '*'.
inline int definition_lines(std::string_view text) {
  int n = 0;
  bool line_start = true;
  for (const char c : text) {
    if (line_start && c == '*') ++n;
    line_start = c == '\n';
  }
  return n;
}

// Returns the table that a one-thread run reads back from an intermediate file holding
// `text`, at kTestPath, built for `count` definitions (for as many as the text holds when
// `count` is negative); the file is deleted afterwards. Throws std::runtime_error when the
// file can't be made.
inline std::unique_ptr<DefTable> table_from(std::string_view text, StringSink& err,
                                            int count = -1) {
  Result<IntermediateFile> file = IntermediateFile::create(kTestPath);
  if (!file) throw std::runtime_error("can't create " + kTestPath);
  if (file->append([text](ByteSink& sink) { sink.write(text); }) != AppendResult::kWritten) {
    (void)file->remove();
    throw std::runtime_error("can't write " + kTestPath);
  }
  std::unique_ptr<DefTable> table =
      read_intermediate_file(*file, count < 0 ? definition_lines(text) : count, err);
  (void)file->remove();
  return table;
}

// Returns `name`, or "<>" for the empty name.
inline std::string shown(std::string_view name) {
  return name.empty() ? std::string("<>") : std::string(name);
}

// Returns the definitions with their calls, "f{a,b} g{}", or "null" for no table.
inline std::string read_form(DefTable* table) {
  if (table == nullptr) return "null";
  std::string s;
  for (const NameNode* def : table->definitions()) {
    if (!s.empty()) s += ' ';
    s += shown(def->name) + '{';
    for (const NameNode* call = def->children; call != nullptr; call = call->next) {
      if (call != def->children) s += ',';
      s += shown(call->name);
    }
    s += '}';
  }
  return s;
}

// Returns the linked state: each definition, '*' after it when it is called, and each call
// as name=head of what it descends into ('?' for an undefined callee, nothing for none).
inline std::string linked_form(DefTable& table) {
  std::string s;
  for (const NameNode* def : table.definitions()) {
    if (!s.empty()) s += ' ';
    s += shown(def->name);
    if (def->next == MARK) s += '*';
    s += '{';
    for (const NameNode* call = def->children; call != nullptr; call = call->next) {
      if (call != def->children) s += ',';
      s += shown(call->name) + '=';
      if (call->children == MARK) {
        s += '?';
      } else if (call->children != nullptr) {
        s += shown(call->children->name);
      }
    }
    s += '}';
  }
  return s;
}

// Returns the names of the list that starts at `first`, separated by blanks.
inline std::string chain_form(const NameNode* first) {
  std::string s;
  for (const NameNode* node = first; node != nullptr; node = node->next) {
    if (!s.empty()) s += ' ';
    s += shown(node->name);
  }
  return s;
}

// Returns the text of an intermediate file with `definitions` definition lines, each followed
// by about `calls` call lines, its names drawn from a small pool so that definitions and
// calls repeat: names of one to four of three letters, the empty name, and a few longer than 77
// bytes that agree in their first 77. Call lines may come before the first definition line.
template <typename Random>
std::string random_table_text(Random& random, int definitions, int calls) {
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const auto name = [&]() {
    switch (below(20)) {
      case 0:
        return std::string();
      case 1:
        return std::string(77, 'l') + std::string(static_cast<std::size_t>(below(3)), 'x');
      default: {
        std::string s(static_cast<std::size_t>(1 + below(4)), 'a');
        for (char& c : s) c = "ab_"[below(3)];
        return s;
      }
    }
  };
  std::string text;
  for (int k = below(3); k > 0; --k) text += " " + name() + "\n";
  for (int d = 0; d < definitions; ++d) {
    text += "*" + name() + "\n";
    for (int k = below(2 * calls + 1); k > 0; --k) text += " " + name() + "\n";
  }
  return text;
}

}  // namespace corvane::testing
