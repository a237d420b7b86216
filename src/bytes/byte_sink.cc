#include "bytes/byte_sink.h"

#include <algorithm>
#include <cstring>

namespace corvane {

ByteSink::ByteSink(std::size_t capacity)
    : buffer_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

void ByteSink::write_through(std::string_view text) {
  while (!text.empty()) {
    if (pos_ == capacity_) spill();
    const std::size_t n = std::min(text.size(), capacity_ - pos_);
    std::memcpy(buffer_.get() + pos_, text.data(), n);
    pos_ += n;
    text.remove_prefix(n);
  }
}

bool ByteSink::flush() {
  if (pos_ != 0) {
    if (!drain({buffer_.get(), pos_})) ok_ = false;
    pos_ = 0;
  }
  return ok_;
}

void ByteSink::spill() {
  flush();
}

bool StringSink::drain(std::span<const char> bytes) {
  text_.append(bytes.data(), bytes.size());
  return true;
}

void report(ByteSink& err, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) err.write(part);
  err.flush();
}

}  // namespace corvane
