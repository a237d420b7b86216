#include "corvane_graph/lsp/server.h"

#include "corvane_graph/lsp/session.h"

namespace corvane::lsp {

int serve_language_server() {
  Session session;
  return session.run();
}

}  // namespace corvane::lsp
