/*
 * Answers whether a name is predefined, and with what value, by binary search over a constant
 * table built at compile time, so no state changes and calls may come in any order. The
 * preprocessor asks it when working out the inputs' own configuration: a hit makes `defined` true,
 * and in an #if the spelling found replaces the name as a number token. It asks the macro scope
 * first, so what the scope knows of a name takes precedence over this table.
 */
#include "corvane_graph/reader/predefined.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::reader {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Sorted by name, for a binary search. Besides the compiler's own: glibc's <features.h>
// and <endian.h>, and the limits of <limits.h> and <stdint.h>.
constexpr auto kPredefined = std::to_array<Entry>({
    {"BIG_ENDIAN", "4321"},
    {"BYTE_ORDER", "1234"},
    {"CHAR_BIT", "8"},
    {"CHAR_MAX", "127"},
    {"EOF", "-1"},
    {"INT16_MAX", "32767"},
    {"INT32_MAX", "2147483647"},
    {"INT64_MAX", "9223372036854775807L"},
    {"INT8_MAX", "127"},
    {"INTMAX_MAX", "9223372036854775807L"},
    {"INTPTR_MAX", "9223372036854775807L"},
    {"INT_MAX", "2147483647"},
    {"LITTLE_ENDIAN", "1234"},
    {"LLONG_MAX", "9223372036854775807LL"},
    {"LONG_MAX", "9223372036854775807L"},
    {"PDP_ENDIAN", "3412"},
    {"PTRDIFF_MAX", "9223372036854775807L"},
    {"SCHAR_MAX", "127"},
    {"SHRT_MAX", "32767"},
    {"SIZE_MAX", "18446744073709551615UL"},
    {"UCHAR_MAX", "255"},
    {"UINT16_MAX", "65535"},
    {"UINT32_MAX", "4294967295U"},
    {"UINT64_MAX", "18446744073709551615UL"},
    {"UINT8_MAX", "255"},
    {"UINTMAX_MAX", "18446744073709551615UL"},
    {"UINTPTR_MAX", "18446744073709551615UL"},
    {"UINT_MAX", "4294967295U"},
    {"ULLONG_MAX", "18446744073709551615ULL"},
    {"ULONG_MAX", "18446744073709551615UL"},
    {"USHRT_MAX", "65535"},
    {"_LP64", "1"},
    {"__BIG_ENDIAN", "4321"},
    {"__BYTE_ORDER", "1234"},
    {"__BYTE_ORDER__", "1234"},
    {"__CHAR_BIT__", "8"},
    {"__ELF__", "1"},
    {"__GLIBC_MINOR__", "36"},
    {"__GLIBC__", "2"},
    {"__GNUC_MINOR__", "2"},
    {"__GNUC__", "12"},
    {"__INT_MAX__", "2147483647"},
    {"__LITTLE_ENDIAN", "1234"},
    {"__LONG_MAX__", "9223372036854775807L"},
    {"__LP64__", "1"},
    {"__ORDER_BIG_ENDIAN__", "4321"},
    {"__ORDER_LITTLE_ENDIAN__", "1234"},
    {"__ORDER_PDP_ENDIAN__", "3412"},
    {"__PDP_ENDIAN", "3412"},
    {"__SCHAR_MAX__", "127"},
    {"__SHRT_MAX__", "32767"},
    {"__SIZEOF_INT__", "4"},
    {"__SIZEOF_LONG_LONG__", "8"},
    {"__SIZEOF_LONG__", "8"},
    {"__SIZEOF_POINTER__", "8"},
    {"__SIZEOF_SHORT__", "2"},
    {"__SIZEOF_SIZE_T__", "8"},
    {"__STDC_HOSTED__", "1"},
    {"__STDC_VERSION__", "201710L"},
    {"__STDC__", "1"},
    {"__amd64__", "1"},
    {"__linux", "1"},
    {"__linux__", "1"},
    {"__unix", "1"},
    {"__unix__", "1"},
    {"__x86_64", "1"},
    {"__x86_64__", "1"},
});

// An entry added out of order stops the build here, where the search would otherwise miss names
// silently. The order is by character code: digits, then capitals, then the underscore, so
// INT8_MAX precedes INTMAX_MAX and INT_MAX follows INTPTR_MAX.
static_assert(std::is_sorted(kPredefined.begin(), kPredefined.end()));

}  // namespace

std::optional<std::string_view> predefined_value(std::string_view name) {
  // Finds the first entry whose name is not less than `name`, which need not be a match: INT_MIN
  // lands on LITTLE_ENDIAN.
  const auto* at = std::lower_bound(kPredefined.begin(), kPredefined.end(), name,
                                    [](const Entry& e, std::string_view n) { return e.first < n; });
  // The end test must come first, since a name sorting after __x86_64__ leaves no entry to read.
  if (at == kPredefined.end() || at->first != name) return std::nullopt;
  // The view points at a string literal, so callers can keep it in a token without owning a copy.
  return at->second;
}

}  // namespace corvane::reader
