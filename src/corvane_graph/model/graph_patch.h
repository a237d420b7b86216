// One file's calls bound again after an edit, without binding every file: where the edit
// leaves the graph's definitions as they were, every other file's calls bind as before, and
// the graph is the old one with the file's calls in place of its old ones.
#pragma once

#include <optional>

#include "corvane_graph/model/call_binder.h"
#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/source_file.h"

namespace corvane {

// Returns `g` with file `file`'s facts `before` replaced by `now`, its calls bound by
// `binder` (the one that bound `g`, or the graph `g` was patched from): what binding every
// file again would answer. Returns nullopt when a patch can't take the change, and the
// whole graph must be bound again: an #include that comes, goes or moves; a definition
// that comes, goes or changes its name, linkage, conditions or macro; a body that comes to
// call something or nothing; a declaration that comes or goes; a macro that made a call,
// or a name called that no input defines, that the file no longer uses or uses anew.
[[nodiscard]] std::optional<CallGraph> patch_file(const CallGraph& g, CallBinder& binder,
                                                  FileId file, const ScannedFile& before,
                                                  const ScannedFile& now);

}  // namespace corvane
