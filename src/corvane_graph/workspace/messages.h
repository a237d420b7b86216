// corvane-graph's messages: one line each on standard error, "corvane-graph: " first, with
// every name and path in them made safe for a terminal.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kGraphProgram = "corvane-graph";

// Returns `text` fit for a message on a terminal: each control character shown as '?', so
// that no name or path can move the cursor or change the terminal's state. The controls are
// the bytes 0x00-0x1F and 0x7F, and U+0080-U+009F in UTF-8 (bytes C2 80-C2 9F: the C1
// controls, CSI among them, that a UTF-8 terminal obeys). Other bytes stay as they are, those
// from 0x80 up that are no UTF-8 too: they are the text of a name in another encoding, as
// Shift_JIS, whose lead bytes 0x81-0x9F a terminal of that encoding takes for characters.
[[nodiscard]] std::string shown(std::string_view text);

// Returns "corvane-graph: " and `parts` as one line.
[[nodiscard]] std::string message_line(std::initializer_list<std::string_view> parts);

}  // namespace corvane
