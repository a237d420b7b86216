#include "bytes/byte_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// Collects what it is handed through a buffer of a few bytes, so that writes cross it.
class SmallSink final : public ByteSink {
 public:
  explicit SmallSink(std::size_t capacity) : ByteSink(capacity) {}
  std::string text;

 protected:
  bool drain(std::span<const char> bytes) override {
    text.append(bytes.data(), bytes.size());
    return true;
  }
};

// Writes of every length from 0 to 40, each of bytes of its own, arrive whole and in order,
// whatever room the buffer has left.
TEST(ByteSinkTest, WritesOfEveryLengthArriveInOrder) {
  std::string expected;
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t i = 0; i < n; ++i) expected += static_cast<char>('A' + (n + i) % 50);
    expected += '|';
  }
  for (const std::size_t capacity :
       {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{33}, std::size_t{4096}}) {
    SmallSink sink(capacity);
    for (std::size_t n = 0; n <= 40; ++n) {
      std::string piece;
      for (std::size_t i = 0; i < n; ++i) piece += static_cast<char>('A' + (n + i) % 50);
      sink.write(piece);
      sink.put('|');
    }
    EXPECT_TRUE(sink.flush());
    EXPECT_EQ(sink.text, expected) << "capacity " << capacity;
  }
}

}  // namespace
}  // namespace corvane
