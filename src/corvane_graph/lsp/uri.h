// file: URIs as the protocol names documents and folders, to and from paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::lsp {

// Returns the path that the file: URI `uri` names, its escapes decoded (on Windows
// "file:///C:/x" is "C:/x"); nullopt when `uri` is no file: URI on this machine or its
// path holds a NUL.
[[nodiscard]] std::optional<std::string> path_of_uri(std::string_view uri);

// Returns the file: URI of the absolute `path`: each byte but letters, digits, "-._~/"
// escaped as %XX.
[[nodiscard]] std::string uri_of_path(std::string_view path);

}  // namespace corvane::lsp
