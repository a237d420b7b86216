// A bound call graph as a saved index keeps it, so that a later run answers from it without
// reading or binding anything: its arrays one after another, each a count and its items. The
// large arrays (definitions, calls and their sites, callers) are laid out as they lie in
// memory, in the machine's own byte order, aligned, so that they are read in place where the
// index is mapped: a question touches the pages it needs. So is the names' table, with its
// hash table, so that no name is hashed again. The small ones are copied out.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane_graph/model/call_graph.h"

namespace corvane {

// Appends `graph` in the saved form to `out`, whose bytes will stand `base` bytes into the
// file (the arrays are aligned to the file's start).
void encode_graph(const CallGraph& graph, std::size_t base, std::string& out);

// Called with each stretch of the bytes once it has been read through, so that the pages it
// holds may be given back.
using ReadThrough = std::function<void(std::string_view)>;

// Returns the graph `bytes` hold, its large arrays read in place (or copied where `bytes`
// are not aligned as written): `bytes` must outlive it. `why` says what is wrong when it
// returns nullopt: not what encode_graph wrote, numbers that do not fit together (an index
// that lies outside its array), or another byte order. The large arrays are checked on
// `threads` workers, which give `read_through` what they read (at once, in any order).
[[nodiscard]] std::optional<CallGraph> decode_graph(std::string_view bytes, std::string& why,
                                                    const ReadThrough& read_through = {},
                                                    std::size_t threads = 1);

// Copies the arrays of `graph` read in place, so that it no longer needs the bytes it was
// read from.
void own_columns(CallGraph& graph);

}  // namespace corvane
