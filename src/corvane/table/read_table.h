// Reading the intermediate file back into a definition table.
#pragma once

#include <memory>

#include "bytes/byte_sink.h"
#include "corvane/table/def_table.h"
#include "platform/intermediate_file.h"

namespace corvane {

// Returns the table read from `file`, which was written with `count` definition lines.
// Returns null after printing the reason to `err`: the file can't be read back, it holds
// more definition lines than `count`, or memory runs out.
[[nodiscard]] std::unique_ptr<DefTable> read_intermediate_file(IntermediateFile& file, int count,
                                                               ByteSink& err);

}  // namespace corvane
