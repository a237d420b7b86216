#include "corvane_graph/writers/link_template.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane {

std::string link_template_error(std::string_view link) {
  // Schemes of editors and of web sites only: never one that runs script.
  constexpr std::array<std::string_view, 9> kSchemes{
      "http", "https", "file", "vscode", "vscode-insiders", "vscodium", "idea", "subl", "txmt"};
  const std::size_t colon = link.find(':');
  const auto scheme_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  };
  if (colon == std::string_view::npos || colon == 0 ||
      std::isalpha(static_cast<unsigned char>(link[0])) == 0 ||
      !std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), scheme_char)) {
    return "the link template must begin with a scheme, as in https: or vscode:";
  }
  std::string scheme(link.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end()) {
    return "the link template's scheme must be one of http, https, file, vscode, "
           "vscode-insiders, vscodium, idea, subl or txmt";
  }
  for (std::size_t open = link.find('{'); open != std::string_view::npos;
       open = link.find('{', open + 1)) {
    const std::size_t close = link.find('}', open);
    const std::string_view name =
        close == std::string_view::npos ? link.substr(open) : link.substr(open, close - open + 1);
    if (name != "{path}" && name != "{abspath}" && name != "{line}") {
      return "the link template holds an unknown placeholder (only {path}, {abspath} and "
             "{line})";
    }
  }
  return {};
}

}  // namespace corvane
