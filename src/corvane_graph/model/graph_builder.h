// Builds a CallGraph from the names of each file as the scan finds them, file by file in
// input order, then binds the calls and derives callers, undefined names and roots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/scan_kinds.h"

namespace corvane {

class CallBinder;
class IncludeGraph;

// What a definition is beyond its name and lines.
struct DefinitionFacts {
  bool is_static = false;    // internal linkage
  bool conditional = false;  // in code that a condition may exclude
  NameId via = kNoId;        // the macro whose expansion defined it
  bool left_out = false;     // in code the inputs' own configuration leaves out
  std::uint32_t column = 0;  // of the defined name, from 1, in bytes (0: unknown)
};

// What a call is beyond its name and place.
struct CallFacts {
  CallKind kind = CallKind::kDirect;
  NameId via = kNoId;        // the macro whose expansion made it
  bool conditional = false;  // in code that a condition may exclude
  bool left_out = false;     // ... that the inputs' own configuration leaves out
  bool unexpanded = false;   // a macro's invocation left as written past the bounds of expansion
};

// How finish() chooses the definition a call or a reference binds to.
enum class BindingMode : std::uint8_t {
  // The caller's own file first, else the first definition in input order, whatever its
  // linkage: the choice corvane makes.
  kClassic,
  // As C links: the caller's own file first; else a file it includes, directly or not (the
  // first in input order); else a definition with external linkage anywhere, from files
  // matching a `prefer` glob when there are any, leaving out those matching an `exclude`
  // glob, the nearest by path (most directories shared with the caller's file), ties in
  // input order, the others as good noted as candidates. A static definition of another
  // file that the caller's does not include is never taken.
  kLinkage,
};

struct BindingRules {
  BindingMode mode = BindingMode::kClassic;
  // What each file includes, numbered as the builder's files (every input, skipped ones
  // too, in input order). When null, the builder resolves the directives recorded by
  // add_includes against the files' paths and `include_directories`.
  const IncludeGraph* includes = nullptr;
  std::vector<std::string> include_directories;  // -I, in order
  std::vector<std::string> prefer;               // globs of path_matches (path_glob.h)
  std::vector<std::string> exclude;
  // The files a build compiles (normalized paths, sorted), when it told: a definition in a
  // file it neither compiles nor includes binds only when no other will do.
  std::vector<std::string> compiled;
};

// The facts of files added to a builder, not bound: their functions and calls as a graph
// whose names are the builder's, the references outside any body and the declarations.
struct UnboundFile {
  CallGraph graph;
  std::vector<NameId> unowned_references;  // in input order
  std::vector<NameId> declarations;        // in input order
};

class GraphBuilder {
 public:
  // Starts the next input file, scanned, of `disk_lines` lines. Returns its number.
  FileId begin_file(std::string path, std::uint32_t disk_lines);

  // Records the next input file as skipped for `reason`. Returns its number.
  FileId add_skipped(std::string path, std::string reason);

  // Starts a definition of `name`, interned in names(), at `line` of the current file, its
  // block ending at `end_line` (0: unknown); the calls that follow belong to it until the
  // next definition or the end of the file.
  void add_definition(NameId name, std::uint32_t line, std::uint32_t end_line = 0,
                      const DefinitionFacts& facts = {});

  // Records a call of `name`, interned in names(), at `line` and `column` (0: unknown) of
  // the current file. A call before the file's first definition belongs to no function and
  // is only counted.
  void add_call(NameId name, std::uint32_t line, std::uint32_t column = 0,
                const CallFacts& facts = {});

  // Records a reference to `name`, interned in names(), outside any body of the current
  // file (in an initializer at file scope): it counts for the function it binds to, in
  // CallGraph::unowned_references.
  void add_unowned_reference(NameId name);

  // Counts a call made while no definition is open (before the current file's first):
  // it belongs to no function, so its name need not be interned.
  void count_unowned_call();

  // Records a macro that the current file defines at `line`; `hash` is
  // NameTable::hash_of(name). Only the macros whose expansions make a definition or a
  // call reach CallGraph::macros, so their names are not interned in names().
  void add_macro(std::string_view name, std::size_t hash, std::uint32_t line, bool function_like);

  // Records that the current file declares the function `name`, interned in names(), at
  // file scope without a body: by linkage, a reference binds to an external definition
  // only from a file that declares it or includes a file that does.
  void add_declaration(NameId name);

  // Records the #include directives of the current file, for finish() to resolve.
  void add_includes(std::vector<IncludeDirective> includes);

  // Returns true while a definition is open: a call now belongs to it.
  [[nodiscard]] bool in_function() const { return open_ != kNoId; }

  // Returns the table of the names recorded so far, where new names may be interned.
  [[nodiscard]] NameTable& names() { return graph_.names; }

  // Ends the current file.
  void end_file();

  // Makes finish() leave out the direct calls that bind to no definition.
  void drop_undefined_calls() { drop_undefined_ = true; }

  // Returns the finished graph: calls and references bound by `rules`, references that
  // bind to nothing left out, callers (direct calls only), referrers, undefined names
  // (direct calls only), roots, duplicates, the macros that made a definition or a call,
  // and each file's includes when an include graph is given or directives were recorded.
  // The builder is empty afterwards. With `binder`, the binding's state is kept there, for
  // one file's calls to be bound again (graph_patch.h).
  [[nodiscard]] CallGraph finish(const BindingRules& rules = {},
                                 std::unique_ptr<CallBinder>* binder = nullptr);

  // Returns what was added, not bound (no callers, undefined names nor macros). The
  // builder is empty afterwards.
  [[nodiscard]] UnboundFile finish_unbound();

 private:
  // Lets go of what the graph being built holds, for the next one.
  void start_over();
  void close_function();
  void note_definitions(const IncludeGraph* includes);
  void bind(CallBinder& binder);
  void collect_macros(const IncludeGraph* includes);

  CallGraph graph_;
  FunctionId open_ = kNoId;  // the function whose body is being read
  bool drop_undefined_ = false;
  // For the open function: by name and kind (name * 3 + kind), the index of its callee
  // plus one, or 0 when the body has not called the name so yet; reset for exactly the
  // names it called.
  std::vector<std::uint32_t> local_callee_;
  struct OpenCallee {
    NameId name = 0;
    CallKind kind = CallKind::kDirect;
  };
  std::vector<OpenCallee> open_names_;  // its callees
  struct OpenCall {
    std::uint32_t callee = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    NameId via = kNoId;
    std::uint8_t conditional = 0;  // as CallGraph::call_conditional
    bool unexpanded = false;
  };
  std::vector<OpenCall> open_calls_;
  std::vector<std::uint32_t> start_, fill_;  // close_function's counting sort, kept
  struct UnownedReference {
    FileId file = 0;
    NameId name = 0;
  };
  std::vector<UnownedReference> unowned_references_;  // in input order
  std::vector<UnownedReference> declarations_;        // in input order
  struct MacroDefinition {
    std::uint32_t macro = 0;  // in macro_names_
    FileId file = 0;
    std::uint32_t line = 0;
    bool function_like = false;
  };
  NameTable macro_names_;
  std::vector<MacroDefinition> macro_definitions_;       // in input order
  std::vector<std::vector<IncludeDirective>> includes_;  // by file, when recorded
};

}  // namespace corvane
