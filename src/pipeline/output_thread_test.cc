#include "pipeline/output_thread.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Logs every drain of every sink that shares `log`: which sink, and the bytes.
class LoggingSink final : public ByteSink {
 public:
  LoggingSink(char name, std::size_t capacity, std::string& log, bool fails = false)
      : ByteSink(capacity), name_(name), log_(log), fails_(fails) {}

 protected:
  bool drain(std::span<const char> bytes) override {
    log_ += name_;
    log_ += std::to_string(bytes.size()) + ':';
    log_.append(bytes.data(), bytes.size());
    log_ += '|';
    return !fails_;
  }

 private:
  char name_;
  std::string& log_;
  bool fails_;
};

// Writes the same random mix of texts to `out` and `err`, flushing `err` now and then.
void write_mix(ByteSink& out, ByteSink& err) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string text(random() % 300, static_cast<char>('a' + random() % 26));
    if (random() % 4 == 0) {
      err.write(text);
      if (random() % 8 == 0) err.flush();
    } else {
      out.write(text);
    }
  }
}

TEST(OutputThread, DeliversTheSameWritesInTheSameOrderAsWritingDirectly) {
  std::string direct;
  {
    LoggingSink out('o', 4096, direct);
    LoggingSink err('e', 64, direct);
    write_mix(out, err);
    EXPECT_TRUE(out.finish());
    EXPECT_TRUE(err.finish());
  }
  // A small limit makes the printing side wait for room too.
  for (const std::size_t limit : {std::size_t{100}, std::size_t{1} << 20}) {
    std::string handed;
    {
      LoggingSink out('o', 4096, handed);
      LoggingSink err('e', 64, handed);
      OutputThread thread(limit);
      HandedSink handed_out(thread, out, out.capacity());
      HandedSink handed_err(thread, err, err.capacity());
      write_mix(handed_out, handed_err);
      EXPECT_TRUE(handed_out.finish());
      EXPECT_TRUE(handed_err.finish());
    }
    EXPECT_EQ(handed, direct) << limit;
  }
}

TEST(OutputThread, AFailedWriteIsReportedWhenTheSinkFinishes) {
  std::string log;
  LoggingSink out('o', 16, log, /*fails=*/true);
  LoggingSink err('e', 16, log);
  OutputThread thread;
  HandedSink handed_out(thread, out, out.capacity());
  HandedSink handed_err(thread, err, err.capacity());
  handed_out.write("more than sixteen bytes of text");
  handed_err.write("fine");
  EXPECT_FALSE(handed_out.finish());
  EXPECT_TRUE(handed_err.finish());
  EXPECT_EQ(log, "o16:more than sixtee|o15:n bytes of text|e4:fine|");
}

}  // namespace
}  // namespace corvane
