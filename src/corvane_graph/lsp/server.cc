#include "corvane_graph/lsp/server.h"

#include "corvane_graph/lsp/session.h"

namespace corvane::lsp {

int serve_language_server(const SettingsParser& parse_settings) {
  Session session(parse_settings);
  return session.run();
}

}  // namespace corvane::lsp
