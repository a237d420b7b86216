// The workspace file (.corvane-graph at the top of a tree): the options that say how the
// tree is read and bound, one a line, which the command line and the language server take
// before their own.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/workspace/settings.h"

namespace corvane {

// Returns the arguments the workspace file `text` holds: a line each, blank lines and lines
// that begin with '#' left out, a line split at its first blanks into an option and its
// value ("-I include", "--definer SYSCALL_DEFINE"), and CR LF line ends taken as LF.
[[nodiscard]] std::vector<std::string> workspace_file_arguments(std::string_view text);

// Returns why `args` are not options of reading and binding only (-D, -U, -I, -c,
// --no-expand, --scan, --definer, --exclude, --prefer, -include, --compile-commands, -p,
// --kconfig, --no-build-config, in any of their forms), or nullopt
// when they are. Such a file may change what the tree's reading finds, never what a run
// writes or where.
[[nodiscard]] std::optional<std::string> refuse_non_reading_options(
    std::span<const std::string> args);

// Returns the settings that `args`, reading and binding options only, give; nullopt with
// `error` set when they are refused. With `root`, the top of a tree whose inputs are named
// by absolute paths (the language server's folder), the build's configuration found there or
// named by `args` is added; a file they name that can't be read sets `error` too.
[[nodiscard]] std::optional<WorkspaceSettings> settings_from_arguments(
    std::span<const std::string> args, std::string& error, const std::string& root = {});

// Returns the arguments of the workspace file in the directory `dir` ("" for the current
// one); none when there is no such file. Returns nullopt, with `error` set, when the file is
// there but can't be read or holds other options.
[[nodiscard]] std::optional<std::vector<std::string>> read_workspace_file(const std::string& dir,
                                                                          std::string& error);

}  // namespace corvane
