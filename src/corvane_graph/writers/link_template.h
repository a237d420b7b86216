// The --link template of the page: a URL with {path}, {abspath} and {line} in it, which the
// page fills in (each value URL-encoded) to link a file and line to an editor or a
// repository.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Returns why `link` is no usable template: no scheme, a scheme other than http, https,
// file, vscode, vscode-insiders, vscodium, idea, subl or txmt, a placeholder before the
// scheme's end, or a placeholder other than {path}, {abspath} and {line}. Returns an empty
// text when it is usable.
[[nodiscard]] std::string link_template_error(std::string_view link);

}  // namespace corvane
