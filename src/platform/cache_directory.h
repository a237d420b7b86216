// The user's own directory for files a program may make again at any time (caches).
#pragma once

#include <optional>
#include <string>

namespace corvane {

// Returns the directory `program` keeps its caches in, made if it is not there yet: on POSIX
// $XDG_CACHE_HOME/program, else $HOME/.cache/program; on Windows %LOCALAPPDATA%\program.
// nullopt when the environment names no such place or it can't be made.
[[nodiscard]] std::optional<std::string> cache_directory(const std::string& program);

}  // namespace corvane
