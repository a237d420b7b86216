// corvane-graph as a language server: the protocol over standard input and output, on the
// workspace folders that the client names, answering call hierarchy, definitions,
// references and symbols from the same scan as the batch run.
#pragma once

namespace corvane::lsp {

// Serves one client until it sends exit or goes away (its end of standard input closed).
// Returns the process's exit status: 0 for an exit after shutdown, 1 otherwise.
[[nodiscard]] int serve_language_server();

}  // namespace corvane::lsp
