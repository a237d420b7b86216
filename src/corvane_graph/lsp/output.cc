#include "corvane_graph/lsp/output.h"

#include "corvane_graph/lsp/framing.h"
#include "platform/std_pipes.h"

namespace corvane::lsp {

bool Output::send(std::string_view body) {
  const std::string message = frame(body);
  const std::lock_guard lock(mutex_);
  if (gone_.load()) return false;
  if (!write_standard_output_all(message).ok()) gone_.store(true);
  return !gone_.load();
}

}  // namespace corvane::lsp
