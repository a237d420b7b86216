// The words of C and GNU C that the parser treats apart from other identifiers.
#pragma once

#include <string_view>

namespace corvane::reader {

// Returns true for a keyword of C or of GNU C (`if`, `sizeof`, `__attribute__`, `asm`,
// `typeof`, `int`, ...): a word followed by '(' that is no call and names no function.
[[nodiscard]] bool is_reserved_word(std::string_view word);

// Returns true for a word that starts or is part of a type in a declaration (`int`,
// `unsigned`, `extern`): a name after one is declared, not called.
[[nodiscard]] bool is_type_word(std::string_view word);

// Returns true for a reserved word that may follow a function's parameter list before its
// body (`const`, `__attribute__`, `asm`).
[[nodiscard]] bool is_annotation_word(std::string_view word);

// Returns true for a name that reads as a type rather than a function: one ending in
// "_t", a fixed-width integer of the kinds systems code uses (`u32`, `__le16`, `s8`), or
// one without lower-case letters (`DWORD`, `U64`). `(u64)(x)` casts; `(f)(x)` calls.
[[nodiscard]] bool looks_like_type_name(std::string_view word);

// Returns true when `text` is a C identifier: a letter or '_', then letters, digits, '_'.
[[nodiscard]] bool is_identifier(std::string_view text);

}  // namespace corvane::reader
