#include "bytes/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

std::size_t ByteReader::read_into(std::span<char> dest) {
  std::size_t done = 0;
  while (done < dest.size()) {
    std::size_t n = std::min(static_cast<std::size_t>(end_ - pos_), dest.size() - done);
    if (n > 0) {
      std::memcpy(dest.data() + done, pos_, n);
      pos_ += n;
    } else {
      n = read_unbuffered(dest.subspan(done));
      if (n == 0) break;
    }
    done += n;
  }
  return done;
}

std::size_t ByteReader::read_unbuffered(std::span<char> dest) {
  if (!refill()) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(end_ - pos_), dest.size());
  std::memcpy(dest.data(), pos_, n);
  pos_ += n;
  return n;
}

bool MemoryReader::refill() {
  if (delivered_ || bytes_.empty()) return false;
  delivered_ = true;
  pos_ = bytes_.data();
  end_ = bytes_.data() + bytes_.size();
  return true;
}

}  // namespace corvane
