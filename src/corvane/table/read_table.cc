#include "corvane/table/read_table.h"
#include "corvane/table/line_format.h"

#include <new>

#include "corvane/table/line_reader.h"
#include "corvane/table/open_call_list.h"
#include "corvane/table/piece_name.h"
#include "texts/messages.h"

namespace corvane {
namespace {

// Adds the definitions and calls read from `in` to the empty `table`. Returns false after
// printing the reason to `err`; throws std::bad_alloc when memory runs out.
bool fill_def_table(ByteReader& in, DefTable& table, std::string_view path, ByteSink& err) {
  LineReader lines(in);
  OpenCallList list;
  const auto make_call = [&table](std::string_view name) -> NameNode& {
    return table.add_call(name);
  };
  while (const std::optional<LineReader::Piece> piece = lines.next()) {
    if (piece->continues_line) continue;  // the remainder of a name already cut
    const char marker = piece->bytes.front();
    if (marker == kDefinitionMarker) {
      if (table.full()) {
        report(err, {path, messages::kIllegalFormatTail});
        return false;
      }
      list.open(table.add_definition(piece_name(piece->bytes)));
    } else if (marker == kCallMarker) {
      if (!list.is_open()) continue;  // a call outside every definition
      list.append(piece_name(piece->bytes), make_call);
    }
  }
  return true;
}

// Returns what `read()` returns, or null after the message when memory runs out in it.
template <typename Read>
std::unique_ptr<DefTable> unless_out_of_memory(ByteSink& err, Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    messages::say(err, messages::kNoMemory);
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<DefTable> read_intermediate_file(IntermediateFile& file, int count, ByteSink& err) {
  return unless_out_of_memory(err, [&]() -> std::unique_ptr<DefTable> {
    auto table = std::make_unique<DefTable>(count);
    const Result<std::unique_ptr<ByteReader>> in = file.read_back();
    if (!in) {
      messages::say_about(err, messages::kCantFindHead, file.path());
      return nullptr;
    }
    if (!fill_def_table(**in, *table, file.path(), err)) return nullptr;
    return table;
  });
}

}  // namespace corvane
