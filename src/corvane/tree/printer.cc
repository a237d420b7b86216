#include "corvane/tree/printer.h"

#include <memory>
#include <new>

#include "corvane/tree/descent.h"
#include "corvane/tree/threaded_printer.h"
#include "texts/messages.h"

namespace corvane {

void print_forest(const NameNode* first, int nest, const TreeGlyphs& glyphs, std::size_t threads,
                  ByteSink& out, ByteSink& err) {
  std::unique_ptr<WorkBuffers> work;
  try {
    work = std::make_unique<WorkBuffers>(glyphs, nest);
  } catch (const std::bad_alloc&) {
    messages::say(err, messages::kNoMemory);
    return;
  }
  if (nest <= 1) {
    err.write(messages::kNestTooDeep);  // depth 0 already lies at the limit
  } else if (threads <= 1) {
    print_roots(first, nullptr, nest, *work, out, [&err] { err.write(messages::kNestTooDeep); });
  } else {
    print_roots_on_threads(first, nest, glyphs, {.threads = threads}, *work, out, err);
  }
  // A deep forest can be cut hundreds of thousands of times: the messages are collected in
  // the sink's buffer and handed on together, in their order, when the forest is done.
  err.flush();
}

}  // namespace corvane
