// The start-up of the command line as DOS performs it: quoted arguments lose their quotes,
// unquoted wildcard patterns become the sorted names that they match.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Returns the argument vector that the driver receives, made from what the process was
// started with: `argv` is main's own vector, which is used as it stands where the system
// has split the command line already and ignored where the program splits the system's raw
// command line itself (see split_command_line). Never fails.
std::vector<std::string> startup_arguments(std::span<const char* const> argv);

// Returns the argument vector that the driver receives: `argv[0]` unchanged, then each
// further argument with its double quotes dropped when it holds one, or replaced by its
// matches when it holds '*' or '?' and matches anything.
std::vector<std::string> expand_arguments(std::span<const char* const> argv);

// Returns the words of a raw command line, split as the DOS start-up splits it: blanks and
// tabs outside double quotes separate words, a double quote starts or ends a quoted stretch.
// The quotes stay in the words, so that expand_arguments can tell the quoted ones.
std::vector<std::string> split_command_line(std::string_view command_line);

// Returns true when `name` matches `pattern`, where '*' matches any run of bytes and '?'
// exactly one byte, case-sensitively.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Orders names character by character, a Shift_JIS double-byte character counting as
// lead * 256 + trail and any other byte as its unsigned value; a prefix sorts first.
bool dos_name_less(std::string_view a, std::string_view b);

}  // namespace corvane
