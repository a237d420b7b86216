// The binding of calls and references to definitions, file by file: what finish() does for
// every file of a graph, kept so that one file's calls can be bound again after an edit that
// leaves every definition of the graph as it was (see graph_patch.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/include_graph.h"

namespace corvane {

class CallBinder {
 public:
  // Readies the binding of `g`'s calls by `rules`: its functions (with their calls not yet
  // bound, for which bodies call nothing), files, first definitions and `declarations` (each
  // name with each file that declares it, sorted). `includes` (or, when null, `owned`) must
  // outlive the binder.
  CallBinder(const CallGraph& g, const BindingRules& rules, const IncludeGraph* includes,
             std::span<const std::pair<NameId, FileId>> declarations,
             std::optional<IncludeGraph> owned = std::nullopt);

  // Binds the callees of `g`'s functions [begin, end), file `file`'s, and counts in
  // g.unowned_references each reference of `unowned` (names used as values at the file's
  // scope) that binds. Returns whether a callee now binds to nothing that finish() leaves
  // out (a reference; a direct call with `drop_undefined`).
  bool bind_file(CallGraph& g, FileId file, FunctionId begin, FunctionId end,
                 std::span<const NameId> unowned, bool drop_undefined);

  // Takes back from g.unowned_references what bind_file counted for `unowned` in `file`,
  // whose functions are [begin, end).
  void unbind_references(CallGraph& g, FileId file, FunctionId begin, FunctionId end,
                         std::span<const NameId> unowned);

  // Returns whether the body of `f`, as first given, calls or refers to anything.
  [[nodiscard]] bool calls_something(FunctionId f) const { return calls_something_[f] != 0; }

  // Forgets the choices shared between files (they lie in a graph's candidate_ids).
  void forget_choices() { by_directory_.clear(); }

  [[nodiscard]] const IncludeGraph* includes() const { return includes_; }

 private:
  // Definitions by name, in input order: [offsets[n], offsets[n + 1]) of ids.
  struct ByName {
    std::vector<std::uint32_t> offsets;
    std::vector<FunctionId> ids;
    [[nodiscard]] std::span<const FunctionId> of(NameId n) const {
      if (n + 1 >= offsets.size()) return {};
      return std::span(ids).subspan(offsets[n], offsets[n + 1] - offsets[n]);
    }
  };
  struct Choice {
    FunctionId target = kNoId;
    std::uint32_t candidates_begin = 0;
    std::uint32_t candidates_end = 0;
  };
  template <typename Keep>
  static ByName definitions_by_name(const CallGraph& g, Keep keep);

  void note_file(const CallGraph& g, FunctionId begin, FunctionId end);
  void forget_file(const CallGraph& g, FunctionId begin, FunctionId end);
  void count_references(CallGraph& g, FileId file, std::span<const NameId> unowned, int sign);
  Choice outside_choice(CallGraph& g, FileId file, NameId name);
  [[nodiscard]] bool declares(FileId file, NameId name) const;
  Choice real_over_stub(CallGraph& g, FileId file, NameId name, FunctionId stub);
  Choice choose(CallGraph& g, FileId file, NameId name);
  [[nodiscard]] FunctionId left_out_choice(NameId name) const;
  [[nodiscard]] bool reference_in_sight(const CallGraph& g, FileId file, NameId name,
                                        FunctionId target) const;

  std::optional<IncludeGraph> owned_;
  const IncludeGraph* includes_ = nullptr;
  bool linkage_ = false;
  std::size_t name_count_ = 0;  // the names bound by definitions; later names have none
  std::vector<std::uint8_t> calls_something_;  // by function
  std::vector<FunctionId> first_definition_;
  ByName in_included_;
  ByName external_;
  ByName left_out_;
  // External definitions in files the build neither compiles nor includes; empty (no
  // offsets) when there are none.
  ByName uncompiled_;
  std::vector<std::uint8_t> preferred_;
  std::vector<std::string> paths_;
  std::vector<std::uint32_t> directory_;  // by file, a number for its directory
  // By name, the files that declare it, ascending.
  std::vector<std::uint32_t> declared_offsets_;
  std::vector<FileId> declared_files_;
  // The external definition chosen from a file depends only on its directory: each choice
  // among several is made once per directory, and its candidates stored once.
  std::unordered_map<std::uint64_t, Choice> by_directory_;
  // For the file being bound: by name its first definition, its first definition that its
  // configuration leaves out (linkage only), and the choice made, which its bodies share.
  std::vector<FunctionId> in_file_;
  std::vector<FunctionId> in_file_left_out_;
  std::vector<std::uint32_t> choice_of_;
  std::vector<Choice> choices_;
  std::vector<NameId> chosen_;
  std::vector<std::uint32_t> shared_;
};

// Derives from `g`'s bound callees its undefined names (direct calls only, in order of first
// appearance), callers, referrers and roots, after closing up each function's callees over
// those that bind to nothing when `any_dropped`: references, and direct calls with
// `drop_undefined`.
void derive_callers(CallGraph& g, bool any_dropped, bool drop_undefined);

}  // namespace corvane
