// Reading the intermediate file back into a definition table.
#pragma once

#include <memory>
#include <string_view>

#include "graph/def_table.h"
#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "platform/intermediate_file.h"

namespace corvane {

// Returns the table read from `file`, which was written with `count` definition lines.
// Returns null after printing the reason to `err`: the file can't be read back, it holds
// more definition lines than `count`, or memory runs out.
[[nodiscard]] std::unique_ptr<DefTable> read_intermediate_file(IntermediateFile& file, int count,
                                                               ByteSink& err);

// Returns the table read from the lines of `in`, as read_intermediate_file does for the
// file; `path` only names the input in the message for a definition line too many. Returns
// null after printing the reason to `err`.
[[nodiscard]] std::unique_ptr<DefTable> read_def_table(ByteReader& in, int count,
                                                       std::string_view path, ByteSink& err);

}  // namespace corvane
