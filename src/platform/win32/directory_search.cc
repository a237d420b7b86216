#include "platform/directory_search.h"

#include <windows.h>

#include "bytes/shift_jis.h"
#include "platform/startup.h"
#include "platform/win32/handles.h"
#include "platform/win32/system_reason.h"

namespace corvane::platform_detail {
namespace {

// Returns `s` with every single-byte letter in upper case, as the file system compares
// names; the trail byte of a Shift_JIS double-byte character stays as it is.
std::string folded(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (is_shift_jis_lead(out[i])) {
      ++i;
    } else if (out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
  }
  return out;
}

}  // namespace

// Every entry of the directory is listed and matched here, not by the system's own pattern
// matching, which also matches short 8.3 names and treats "*.*" as "*". Hidden and system
// entries and names that begin with '.' never match; names are compared without regard to
// the case of letters.
Result<std::vector<std::string>> find_matches(const std::string& dir_part,
                                              std::string_view pattern) {
  std::vector<std::string> names;
  const std::string everything = dir_part + "*";
  WIN32_FIND_DATAA entry{};
  const HANDLE search = ::FindFirstFileA(everything.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return SystemError{0, reason_of(::GetLastError())};
  const SearchCloser closer(search);
  const std::string wanted = folded(pattern);
  do {
    const std::string_view name = entry.cFileName;
    if (name.empty() || name.front() == '.') continue;
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
    if (!wildcard_match(wanted, folded(name))) continue;
    names.push_back(dir_part + std::string(name));
  } while (::FindNextFileA(search, &entry));
  return names;
}

}  // namespace corvane::platform_detail
