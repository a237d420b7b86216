/*
 * Turns each name the scanner reports into one line, its first character telling definitions from
 * calls, and counts the definitions as it goes.
 */
#include "corvane/table/name_lines.h"

#include "corvane/table/line_format.h"
#include "scan/names.h"

namespace corvane {

int emit_names(const SourceText& source, ByteSink& out) {
  int defined = 0;
  for_each_name(source, [&](std::string_view token, std::size_t, bool definition) {
    out.put(definition ? kDefinitionMarker : kCallMarker);
    out.write(token);
    out.put(kLineEnd);
    if (definition) ++defined;
  });
  return defined;
}

}  // namespace corvane
