// The marks both programs' trees write after a node's name, and the line below a function
// that already stands on the path. Each tree ends the line its own way.
#pragma once

#include <string_view>

namespace corvane::tree_marks {

inline constexpr std::string_view kUndefined = "(*)";          // a callee no source defines
inline constexpr std::string_view kFunction = "()";            // a function of the sources
inline constexpr std::string_view kRecursion = "(recursion)";  // alone on the line below

}  // namespace corvane::tree_marks
