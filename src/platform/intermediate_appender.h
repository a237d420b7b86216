// The sink through which the intermediate file is appended to; for the platform's sources
// only. Its drain, the system's write, is in each variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bytes/byte_sink.h"
#include "platform/intermediate_file.h"
#include "platform/native_handle.h"

namespace corvane {

// Appends to the file through a handle it does not own, counting the bytes that reach it.
class IntermediateFile::Appender final : public ByteSink {
 public:
  static constexpr std::size_t kWriteBuffer = std::size_t{64} * 1024;

  explicit Appender(NativeHandle handle) : ByteSink(kWriteBuffer), handle_(handle) {}

  // Returns the bytes that have reached the file.
  [[nodiscard]] std::uint64_t delivered() const { return delivered_; }

 protected:
  bool drain(std::span<const char> bytes) override;

 private:
  NativeHandle handle_;
  std::uint64_t delivered_ = 0;
};

}  // namespace corvane
