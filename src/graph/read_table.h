// Reading the intermediate file back into a definition table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "graph/def_table.h"
#include "platform/byte_reader.h"
#include "platform/byte_sink.h"

namespace corvane {

// Returns the table read from the intermediate file at `path`, which was written with
// `count` definition lines. Returns null after printing the reason to `err`: the file
// can't be opened, it holds more definition lines than `count`, or memory runs out.
std::unique_ptr<DefTable> build_def_table(const std::string& path, int count, ByteSink& err);

// Returns the table read from the lines of `in`, as build_def_table does for a file;
// `path` only names the input in the message for a definition line too many. Returns null
// after printing the reason to `err`.
std::unique_ptr<DefTable> read_def_table(ByteReader& in, int count, std::string_view path,
                                         ByteSink& err);

}  // namespace corvane
