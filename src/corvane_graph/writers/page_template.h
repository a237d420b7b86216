// The call graph page, assembled at build time from web/ (see web/assemble.cmake): its text
// cut at the places where the writer puts what belongs to one graph.
#pragma once

#include <span>
#include <string_view>

namespace corvane {

// What the writer puts after a piece of the page's text.
enum class PageSlot {
  kTitle,       // the page's title, as HTML text
  kGraphData,   // the graph's data, inside a script element of JSON
  kSourceData,  // the embedded sources, inside a script element of plain text
  kEnd,         // nothing: the page's last piece
};

struct PagePiece {
  std::string_view text;
  PageSlot slot;
};

// Returns the pieces of the page in order, the last one's slot kEnd.
std::span<const PagePiece> page_pieces();

}  // namespace corvane
