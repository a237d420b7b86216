// Globs over file paths, for choosing among definitions by where they are.
#pragma once

#include <string_view>

namespace corvane {

// Returns true when `glob` matches `path` or one of its ends that follow a '/' ("tools/*"
// matches "linux/tools/perf/main.c"). `*` matches any run of bytes, '/' included; `?` one
// byte; `[...]` one of a set (`!` or `^` first negates it, `a-z` a range); `\` takes the
// next byte as it is. A glob ending in '/' names a directory: the files anywhere under it.
[[nodiscard]] bool path_matches(std::string_view glob, std::string_view path);

}  // namespace corvane
