// The call graph page, assembled at build time from web/ (see web/assemble.cmake): the text
// before and after the place where the graph's JSON goes.
#pragma once

#include <string_view>

namespace corvane {

// Returns the page up to the inside of its graph-data script element.
std::string_view page_head();

// Returns the page from the end of its graph-data script element on.
std::string_view page_tail();

}  // namespace corvane
