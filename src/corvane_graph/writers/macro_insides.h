// The calls that are a macro's insides rather than calls of the code: a compiler builtin
// (__builtin_expect in likely(), __builtin_unreachable), and a function that the macro's
// own file defines for it (a header's static inline helper that its LOG macro calls).
// serverAssert(x) is then one call through it, _serverAssert [via serverAssert], with
// its __builtin_expect folded away. The callees trees and the sites leave such calls out
// unless asked; the JSON keeps them and marks them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

class MacroInsides {
 public:
  explicit MacroInsides(const CallGraph& graph);

  // Returns true when call `i` of `c` (an index into lines_of(c)) is folded: `c` names a
  // builtin (a name that starts with __builtin_), or that call was made by a macro that
  // the file defining its target defines too.
  [[nodiscard]] bool folded(const Callee& c, std::uint32_t i) const;
  // Returns true when every call of `c` is folded.
  [[nodiscard]] bool all_folded(const Callee& c) const;
  // Returns, by call (an index in CallGraph::callees), 1 when all_folded holds of it.
  [[nodiscard]] std::vector<char> folded_calls() const;

 private:
  [[nodiscard]] bool defines(NameId macro, FileId file) const;

  const CallGraph& graph_;
  std::vector<std::pair<NameId, FileId>> macro_files_;  // each macro's files, sorted
};

}  // namespace corvane
