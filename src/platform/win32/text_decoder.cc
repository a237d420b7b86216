#include "platform/text_decoder.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

namespace corvane {
namespace {

constexpr UINT kShiftJisCodePage = 932;

// Returns true when `name` equals `wanted` (in upper case) without regard to the case of
// letters, as iconv compares encoding names.
bool same_name(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != wanted[i]) return false;
  }
  return true;
}

// Returns the code page that `handle` holds.
UINT code_page_of(void* handle) {
  return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

// Shift_JIS is read as Windows reads it, code page 932, with its NEC and IBM additions.
Result<TextDecoder> TextDecoder::open(const std::string& from) {
  if (!same_name(from, "SHIFT_JIS") || !::IsValidCodePage(kShiftJisCodePage))
    return system_error(EINVAL);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the code page is held as a number
  return TextDecoder(reinterpret_cast<void*>(std::uintptr_t{kShiftJisCodePage}));
}

TextDecoder::TextDecoder(TextDecoder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

TextDecoder& TextDecoder::operator=(TextDecoder&& other) noexcept {
  if (this != &other) handle_ = std::exchange(other.handle_, nullptr);
  return *this;
}

TextDecoder::~TextDecoder() = default;

// The bytes go to UTF-16 and from there to UTF-8; a byte that is no character of the code
// page, or a lead byte without its trail byte, fails the first step.
Result<std::string> TextDecoder::decode(std::string_view bytes) const {
  if (bytes.empty()) return std::string();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) {
    return system_error(EILSEQ);
  }
  const UINT code_page = code_page_of(handle_);
  const int in_size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int wide_size = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                              in_size, wide.data(), in_size);
  if (wide_size <= 0) return system_error(EILSEQ);
  std::string out(static_cast<std::size_t>(wide_size) * 3, '\0');
  const int out_size =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wide_size, out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr);
  if (out_size <= 0) return system_error(EILSEQ);
  out.resize(static_cast<std::size_t>(out_size));
  return out;
}

}  // namespace corvane
