// The call graph of a whole run: the files taken, every definition with the calls of its
// body and the line of each call, the definition each call binds to, callers, undefined
// names, roots and names defined more than once. Everything is held in flat arrays indexed
// by small numbers, so memory grows with the graph, not with the bytes scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_graph/model/column.h"
#include "corvane_graph/model/name_table.h"
#include "corvane_graph/model/scan_kinds.h"

namespace corvane {

using FileId = std::uint32_t;
using FunctionId = std::uint32_t;
using UndefinedId = std::uint32_t;
inline constexpr std::uint32_t kNoId = UINT32_MAX;

// One input file, in the order it was taken.
struct GraphFile {
  std::string path;
  std::string reason;               // why it was skipped (the strerror text); empty when scanned
  std::uint32_t lines = 0;          // lines of the file as stored on disk
  std::uint32_t unowned_calls = 0;  // calls before the file's first definition
  std::vector<FileId> includes;     // the input files its #include directives name, resolved
  [[nodiscard]] bool scanned() const { return reason.empty(); }
};

// One definition.
struct Function {
  NameId name = 0;
  FileId file = 0;
  std::uint32_t line = 0;           // the line on disk of the defined name, from 1
  std::uint32_t column = 0;         // its column, from 1, in bytes (0: unknown)
  std::uint32_t end_line = 0;       // the line of the brace that closes its block
  std::uint32_t callees_begin = 0;  // [begin, end) in CallGraph::callees
  std::uint32_t callees_end = 0;
  bool is_static = false;    // internal linkage: only its own file and files including it see it
  bool conditional = false;  // in code that a condition may exclude
  NameId via = kNoId;        // the macro whose expansion defined it, or kNoId
  // In code the inputs' own configuration leaves out (`#ifdef Z_SOLO` with Z_SOLO defined
  // by no input): calls bind to it only when no other definition will do.
  bool left_out = false;
};

// One distinct called name in one body, of one kind, in the order of its first call. A
// direct call binds to a definition or is an undefined name; an indirect one (through a
// member or a pointer, named by the member or pointer) binds to nothing; a reference always
// binds to a definition.
struct Callee {
  NameId name = 0;
  FunctionId target = kNoId;      // the definition the calls bind to, or kNoId
  UndefinedId undefined = kNoId;  // the undefined name of a direct call when target is kNoId
  std::uint32_t lines_begin = 0;  // [begin, end) in CallGraph::call_lines, call_columns, ...
  std::uint32_t lines_end = 0;
  // [begin, end) in CallGraph::candidate_ids: the other definitions it could have bound to
  // when several outside the caller's file and its includes were equally visible.
  std::uint32_t candidates_begin = 0;
  std::uint32_t candidates_end = 0;
  CallKind kind = CallKind::kDirect;
};

// A macro an input defines (where a name has several definitions, each).
struct MacroInfo {
  NameId name = 0;
  FileId file = 0;
  std::uint32_t line = 0;
  bool function_like = false;
};

// A called name that no input defines.
struct UndefinedName {
  NameId name = 0;
  std::uint32_t callers_begin = 0;  // [begin, end) in CallGraph::undefined_caller_ids
  std::uint32_t callers_end = 0;
  // When an input defines the name as a macro (an invocation left as written, as with
  // --no-expand): its first definition's index in CallGraph::macros; else kNoId.
  std::uint32_t macro = kNoId;
};

// A name defined more than once, with its definitions in input order.
struct DuplicateName {
  NameId name = 0;
  std::uint32_t functions_begin = 0;  // [begin, end) in CallGraph::duplicate_ids
  std::uint32_t functions_end = 0;
};

struct CallGraph {
  NameTable names;
  std::vector<GraphFile> files;
  Column<Function> functions;  // input order: file by file, text order within a file
  Column<Callee> callees;
  Column<std::uint32_t> call_lines;
  Column<std::uint32_t> call_columns;  // the column of each call, beside its line
  Column<NameId> call_via;             // beside call_lines: the macro that made the call, or kNoId
  // The names in call_via, ascending, each once, when known (a saved graph's): tells that a
  // name made no call without reading call_via.
  std::optional<std::vector<NameId>> call_macros;
  // Beside call_lines: kConditional in code a condition may exclude, with kLeftOut in code
  // the inputs' own configuration leaves out; 0 elsewhere.
  Column<std::uint8_t> call_conditional;
  static constexpr std::uint8_t kConditional = 1;
  static constexpr std::uint8_t kLeftOut = 2;
  // Ascending indexes beside call_lines of the calls that are macro invocations left as
  // written past the bounds of expansion (the macro's name kept as the call).
  std::vector<std::uint32_t> unexpanded_calls;
  std::vector<FunctionId> candidate_ids;
  Column<std::uint32_t> caller_offsets;         // functions.size() + 1 entries
  Column<FunctionId> caller_ids;                // ascending within each function; direct calls only
  std::vector<std::uint32_t> referrer_offsets;  // functions.size() + 1 entries
  std::vector<FunctionId> referrer_ids;         // functions referring to each, ascending
  std::vector<std::uint32_t> unowned_references;  // by function: references outside any body
  std::vector<MacroInfo> macros;                  // input order, text order within a file
  std::vector<UndefinedName> undefined;           // in order of first appearance
  std::vector<FunctionId> undefined_caller_ids;
  std::vector<FunctionId> roots;          // called by no function (itself included), input order
  std::vector<DuplicateName> duplicates;  // in order of first definition
  std::vector<FunctionId> duplicate_ids;
  Column<FunctionId> first_definition;  // by name: the first definition, or kNoId
  // The functions the inputs declare at file scope without a body (prototypes): each name
  // with each file that declares it, sorted.
  std::vector<std::pair<NameId, FileId>> declarations;
  // What the columns read in place lie in (a saved index's mapping), when they do.
  std::shared_ptr<const void> storage;

  // Returns the calls of `f`'s body, one per distinct name.
  [[nodiscard]] std::span<const Callee> calls_of(FunctionId f) const {
    const Function& fn = functions[f];
    return callees.all().subspan(fn.callees_begin, fn.callees_end - fn.callees_begin);
  }
  // Returns the lines of every call of `c`, in text order.
  [[nodiscard]] std::span<const std::uint32_t> lines_of(const Callee& c) const {
    return call_lines.all().subspan(c.lines_begin, c.lines_end - c.lines_begin);
  }
  // Returns the columns of every call of `c`, beside lines_of(c).
  [[nodiscard]] std::span<const std::uint32_t> columns_of(const Callee& c) const {
    return call_columns.all().subspan(c.lines_begin, c.lines_end - c.lines_begin);
  }
  // Returns the macros that made the calls of `c`, beside lines_of(c) (kNoId: written so).
  [[nodiscard]] std::span<const NameId> vias_of(const Callee& c) const {
    return call_via.all().subspan(c.lines_begin, c.lines_end - c.lines_begin);
  }
  // Returns the other definitions `c` could have bound to.
  [[nodiscard]] std::span<const FunctionId> candidates_of(const Callee& c) const {
    return std::span(candidate_ids)
        .subspan(c.candidates_begin, c.candidates_end - c.candidates_begin);
  }
  // Returns the functions whose bodies refer to `f` as a value, ascending, each once.
  [[nodiscard]] std::span<const FunctionId> referrers_of(FunctionId f) const {
    if (referrer_offsets.empty()) return {};
    return std::span(referrer_ids)
        .subspan(referrer_offsets[f], referrer_offsets[f + 1] - referrer_offsets[f]);
  }
  // Returns the functions that call `f`, ascending, each once.
  [[nodiscard]] std::span<const FunctionId> callers_of(FunctionId f) const {
    return caller_ids.all().subspan(caller_offsets[f], caller_offsets[f + 1] - caller_offsets[f]);
  }
  // Returns the functions that call the undefined name `u`, ascending.
  [[nodiscard]] std::span<const FunctionId> callers_of_undefined(UndefinedId u) const {
    const UndefinedName& un = undefined[u];
    return std::span(undefined_caller_ids)
        .subspan(un.callers_begin, un.callers_end - un.callers_begin);
  }
  // Returns every definition of the duplicate `d`, in input order.
  [[nodiscard]] std::span<const FunctionId> definitions_of(const DuplicateName& d) const {
    return std::span(duplicate_ids).subspan(d.functions_begin, d.functions_end - d.functions_begin);
  }
  // Returns the name of `f`.
  [[nodiscard]] std::string_view name_of(FunctionId f) const { return names[functions[f].name]; }
  // Returns the number of distinct caller-callee pairs.
  [[nodiscard]] std::size_t call_count() const { return callees.size(); }
  // Returns the number of scanned files.
  [[nodiscard]] std::size_t scanned_count() const;
};

}  // namespace corvane

namespace corvane {

// Returns every definition of `name`, in input order; empty when no input defines it.
[[nodiscard]] std::vector<FunctionId> definitions_named(const CallGraph& graph,
                                                        std::string_view name);

}  // namespace corvane
