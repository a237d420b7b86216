// The forest printed with its roots' trees rendered ahead on worker threads and handed on
// in order, so that the sinks see the same writes as when one thread prints it.
#pragma once

#include <cstddef>

#include "bytes/byte_sink.h"
#include "corvane/table/name_node.h"
#include "corvane/tree/descent.h"
#include "texts/glyphs.h"

namespace corvane {

// How the work is shared out.
struct ThreadedPrint {
  std::size_t threads = 2;                           // worker threads
  std::size_t job_limit = std::size_t{4} << 20;      // bytes one job may record
  std::size_t window_bytes = std::size_t{64} << 20;  // bytes all jobs in flight may hold
  std::size_t roots_per_job = 0;                     // 0: the usual size
};

// Prints to `out` the trees of every root of the list from `first` at `nest` (2 or more)
// with `glyphs`, and a "nest too deep" to `err` for each cut, exactly as print_roots does
// with `work`: the same bytes, drained in the same sizes and order. Roots whose trees
// don't fit in `how.job_limit`, and all work when threads or memory can't be had, are
// printed here with `work`. Never fails; the sinks keep their write failures and are not flushed.
void print_roots_on_threads(const NameNode* first, int nest, const TreeGlyphs& glyphs,
                            const ThreadedPrint& how, WorkBuffers& work, ByteSink& out,
                            ByteSink& err);

}  // namespace corvane
