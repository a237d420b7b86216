// Builds a CallGraph from the names of each file as the scan finds them, file by file in
// input order, then binds the calls and derives callers, undefined names and roots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

class GraphBuilder {
 public:
  // Starts the next input file, scanned, of `disk_lines` lines. Returns its number.
  FileId begin_file(std::string path, std::uint32_t disk_lines);

  // Records the next input file as skipped for `reason`. Returns its number.
  FileId add_skipped(std::string path, std::string reason);

  // Starts a definition of `name`, interned in names(), at `line` of the current file, its
  // block ending at `end_line` (0: unknown); the calls that follow belong to it until the
  // next definition or the end of the file.
  void add_definition(NameId name, std::uint32_t line, std::uint32_t end_line = 0);

  // Records a call of `name`, interned in names(), at `line` and `column` (0: unknown) of
  // the current file. A call before the file's first definition belongs to no function and
  // is only counted.
  void add_call(NameId name, std::uint32_t line, std::uint32_t column = 0);

  // Counts a call made while no definition is open (before the current file's first):
  // it belongs to no function, so its name need not be interned.
  void count_unowned_call();

  // Returns true while a definition is open: a call now belongs to it.
  [[nodiscard]] bool in_function() const { return open_ != kNoId; }

  // Returns the table of the names recorded so far, where new names may be interned.
  [[nodiscard]] NameTable& names() { return graph_.names; }

  // Ends the current file.
  void end_file();

  // Makes finish() leave out the calls of names that no input defines.
  void drop_undefined_calls() { drop_undefined_ = true; }

  // Returns the finished graph: calls bound (to a definition in the caller's own file
  // first, else to the first in input order), callers, undefined names, roots and
  // duplicates derived. The builder is empty afterwards.
  [[nodiscard]] CallGraph finish();

 private:
  void close_function();
  void bind();

  CallGraph graph_;
  FunctionId open_ = kNoId;  // the function whose body is being read
  bool drop_undefined_ = false;
  // For the open function: by name, the index of its callee plus one, or 0 when the body
  // has not called the name yet; reset for exactly the names it called.
  std::vector<std::uint32_t> local_callee_;
  std::vector<NameId> open_names_;  // its callees' names
  struct OpenCall {
    std::uint32_t callee = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
  };
  std::vector<OpenCall> open_calls_;
  std::vector<std::uint32_t> start_, fill_;  // close_function's counting sort, kept
};

}  // namespace corvane
