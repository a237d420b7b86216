// corvane-graph as a language server: the protocol over standard input and output, on the
// workspace folders that the client names, answering call hierarchy, definitions,
// references and symbols from the graph the batch run makes with the same settings.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "corvane_graph/workspace/settings.h"

namespace corvane::lsp {

// Returns the settings of the workspace whose first folder is `root`: its workspace file's
// options, then `client_args` (the client's, options only); nullopt with `error` set when
// they are refused.
using SettingsParser = std::function<std::optional<WorkspaceSettings>(
    const std::string& root, std::span<const std::string> client_args, std::string& error)>;

// Serves one client until it sends exit or goes away (its end of standard input closed).
// The workspace file and the client's initializationOptions are read by `parse_settings`.
// Returns the process's exit status: 0 for an exit after shutdown, 1 otherwise.
[[nodiscard]] int serve_language_server(const SettingsParser& parse_settings);

}  // namespace corvane::lsp
