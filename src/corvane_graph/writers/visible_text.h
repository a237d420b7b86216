// Names and paths as the text formats (the tree, the sites, DOT labels) write them: the
// bytes that would end a line, move a terminal's cursor or change its state are written as
// escapes, so that a name or a path stays one piece of one line and shows what it holds.
//
// The form: a line feed is written \n, a tab \t, a carriage return \r, and every other
// control byte as \xHH, two lower-case hex digits: the bytes 0x00-0x1F and 0x7F, and the
// two bytes of each of U+0080-U+009F in UTF-8 (C2 80 to C2 9F, the C1 controls, CSI among
// them, that a UTF-8 terminal obeys), as \xc2\x9b. Every other byte stands as it is, those
// that are no UTF-8 too (the names of another encoding, as Shift_JIS). A backslash is
// doubled only before another backslash, an escaped byte, or an x and two hexadecimal
// digits; elsewhere it stands alone, so that a Windows path (C:\users\root\new.c) is written
// as it is. A control byte is never written as itself, so a reader that takes \\ as one
// backslash and \xHH as its byte reads the text back; \n, \t and \r are a line feed, a tab
// and a carriage return where the name holds one (a backslash that a name holds before an n,
// a t or an r reads as itself in a Windows path).
#pragma once

#include <string>
#include <string_view>

#include "bytes/byte_sink.h"

namespace corvane {

// Returns `bytes` in the form above.
[[nodiscard]] std::string visible_text(std::string_view bytes);

// Writes `bytes` in the form above to `out`.
void write_visible(ByteSink& out, std::string_view bytes);

}  // namespace corvane
