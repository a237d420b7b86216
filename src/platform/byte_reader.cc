#include "platform/byte_reader.h"

namespace corvane {

bool MemoryReader::refill() {
  if (delivered_ || bytes_.empty()) return false;
  delivered_ = true;
  pos_ = bytes_.data();
  end_ = bytes_.data() + bytes_.size();
  return true;
}

}  // namespace corvane
