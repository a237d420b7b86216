/*
 * Builds the program's messages as single lines; message_line joins its parts unchanged, so names
 * and paths need to go through shown first.
 */
#include "corvane_graph/workspace/messages.h"

namespace corvane {

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The mask matches 80 to 9F; a C2 ending the text stays.
    if (b == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      out += '?';
      ++i;
    } else {
      out += b < 0x20 || b == 0x7F ? '?' : text[i];
    }
  }
  return out;
}

std::string message_line(std::initializer_list<std::string_view> parts) {
  std::string line(kGraphProgram);
  line += ": ";
  for (const std::string_view part : parts) line += part;
  line += '\n';
  return line;
}

}  // namespace corvane
