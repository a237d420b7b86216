#include "bytes/dos_text.h"

#include <cstring>

namespace corvane {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1A';

}  // namespace

int DosTextReader::get_slow() {
  if (ended_) return kEnd;
  const int c = raw_.get();
  if (c == kEnd || c == static_cast<unsigned char>(kEndOfFile)) {
    // Nothing after the end is ever delivered, not even after a read error.
    ended_ = true;
    return kEnd;
  }
  if (c == kCarriageReturn) {
    const std::span<const char> next = raw_.peek_buffer();
    if (!next.empty() && next.front() == kLineFeed) {
      raw_.skip(1);
      return kLineFeed;
    }
  }
  return c;
}

std::span<const char> DosTextReader::plain_run() {
  if (pushed_ != kNone || ended_) return {};
  const std::span<const char> buffered = raw_.peek_buffer();
  if (buffered.empty()) return {};
  if (plain_left_ == 0) {
    // Two vectorised searches beat one byte loop that looks for both.
    std::size_t plain = buffered.size();
    for (const char special : {kCarriageReturn, kEndOfFile}) {
      if (const void* at = std::memchr(buffered.data(), special, plain)) {
        plain = static_cast<std::size_t>(static_cast<const char*>(at) - buffered.data());
      }
    }
    plain_left_ = plain;
  }
  return buffered.first(plain_left_);
}

}  // namespace corvane
