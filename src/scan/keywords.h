// The 32 keywords of ANSI C (1989), which never become lines of the intermediate file.
#pragma once

#include <array>
#include <string_view>

namespace corvane {

// In alphabetical order.
inline constexpr std::array<std::string_view, 32> KeywordTable{
    "auto",   "break",  "case",     "char",   "const",    "continue", "default",  "do",
    "double", "else",   "enum",     "extern", "float",    "for",      "goto",     "if",
    "int",    "long",   "register", "return", "short",    "signed",   "sizeof",   "static",
    "struct", "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while"};

// Returns true when `token` is an entry of KeywordTable, byte for byte and case-sensitively.
bool is_keyword(std::string_view token);

}  // namespace corvane
