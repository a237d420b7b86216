// Reading the intermediate file back on several threads: the file is read whole into
// memory, its lines are split into stretches that are read apart, and the stretches are
// joined in file order into the table that reading from the first line gives.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "bytes/byte_sink.h"
#include "corvane/table/def_table.h"
#include "platform/file_contents.h"
#include "platform/intermediate_file.h"

namespace corvane {

// Returns the bytes of `file` from its first to its end, read in parts on up to `threads`
// threads where the system reads the file at chosen places. Returns nullopt when the file can't be
// rewound or its bytes can't be held in memory: read_intermediate_file then reads it as a stream,
// and says what fails.
[[nodiscard]] std::optional<FileContents> load_intermediate_file(IntermediateFile& file,
                                                                 std::size_t threads);

// Returns the table that reading the stream of `bytes`, the whole of a file written with
// `count` definition lines, gives, its lines read in stretches of about `stretch_bytes` each
// (0: a length chosen from the bytes and the threads) on up to `threads` threads. Returns a
// null table after printing to `err` that the file named by `path` holds a definition line
// too many. Returns nullopt, having printed nothing and freed what it made, when memory runs
// out: read_intermediate_file then reads the file as one thread does.
[[nodiscard]] std::optional<std::unique_ptr<DefTable>> read_def_table_on_threads(
    std::string_view bytes, int count, std::string_view path, std::size_t threads, ByteSink& err,
    std::size_t stretch_bytes = 0);

}  // namespace corvane
