#include "corvane_graph/writers/unused_writer.h"

#include <string>

#include "corvane_graph/writers/visible_text.h"

namespace corvane {

std::string_view unused_reason(const Function& fn, UnusedCertainty certainty) {
  switch (certainty) {
    case UnusedCertainty::kCertain:
      return "certain: static, nothing uses it";
    case UnusedCertainty::kLikely:
      return fn.is_static ? "likely: static, in code a condition may exclude"
                          : "likely: external, no other input includes a declaration of it";
    case UnusedCertainty::kPossible:
      break;
  }
  if (fn.left_out) return "possible: in code the inputs' configuration leaves out";
  if (fn.via != kNoId) return "possible: defined by the macro ";
  return "possible: external, in code a condition may exclude";
}

void write_unused(const CallGraph& graph, std::span<const UnusedFunction> unused, ByteSink& out) {
  for (const UnusedFunction& u : unused) {
    const Function& fn = graph.functions[u.function];
    write_visible(out, graph.files[fn.file].path);
    out.put(':');
    out.write(std::to_string(fn.line));
    out.write(": ");
    write_visible(out, graph.names[fn.name]);
    out.write(" (");
    const std::string_view why = unused_reason(fn, u.certainty);
    out.write(why);
    if (why.ends_with("macro ")) write_visible(out, graph.names[fn.via]);
    out.write(")\n");
  }
}

}  // namespace corvane
