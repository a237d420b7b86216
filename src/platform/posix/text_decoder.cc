#include "platform/text_decoder.h"

#include <iconv.h>

#include <cerrno>

#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// Returns true for iconv_open's failure value, (iconv_t)-1.
bool is_invalid(iconv_t handle) {
  return reinterpret_cast<std::intptr_t>(handle) == -1;
}

}  // namespace

Result<TextDecoder> TextDecoder::open(const std::string& from) {
  iconv_t handle = ::iconv_open("UTF-8", from.c_str());
  if (is_invalid(handle)) return system_error(errno);
  return TextDecoder(handle);
}

TextDecoder::TextDecoder(TextDecoder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

TextDecoder& TextDecoder::operator=(TextDecoder&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::iconv_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

TextDecoder::~TextDecoder() {
  if (handle_ != nullptr) ::iconv_close(handle_);
}

Result<std::string> TextDecoder::decode(std::string_view bytes) const {
  iconv_t handle = handle_;
  ::iconv(handle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::vector<char> in(bytes.begin(), bytes.end());
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in_pos = in.data();
  std::size_t in_left = in.size();
  char* out_pos = out.data();
  std::size_t out_left = out.size();
  if (::iconv(handle, &in_pos, &in_left, &out_pos, &out_left) == static_cast<std::size_t>(-1)) {
    return system_error(EILSEQ);
  }
  if (::iconv(handle, nullptr, nullptr, &out_pos, &out_left) == static_cast<std::size_t>(-1)) {
    return system_error(EILSEQ);
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace corvane
