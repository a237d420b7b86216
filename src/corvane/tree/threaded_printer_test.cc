#include "corvane/tree/threaded_printer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "corvane/tree/printer.h"
#include "support/test_tables.h"

namespace corvane {
namespace {

using testing::table_from;

// One handing-on of bytes to a destination: which sink ('o' or 'e') and what it drained.
struct Drain {
  char sink;
  std::string bytes;
  bool operator==(const Drain&) const = default;
};

// A sink of the given capacity that logs each drain into a log it shares with another.
class LoggingSink final : public ByteSink {
 public:
  LoggingSink(std::size_t capacity, char name, std::vector<Drain>& log, bool fails = false)
      : ByteSink(capacity), name_(name), log_(log), fails_(fails) {}

 protected:
  bool drain(std::span<const char> bytes) override {
    log_.push_back({name_, std::string(bytes.data(), bytes.size())});
    return !fails_;
  }

 private:
  char name_;
  std::vector<Drain>& log_;
  bool fails_;
};

struct Capacities {
  std::size_t out;
  std::size_t err;
};

struct Logged {
  std::vector<Drain> drains;
  bool out_ok = true;
};

// Returns the drains of printing with `print` into an out and an err sink of `caps`, the
// out sink then flushed as a run does.
Logged logged(Capacities caps, bool out_fails,
              const std::function<void(ByteSink&, ByteSink&)>& print) {
  Logged result;
  LoggingSink out(caps.out, 'o', result.drains, out_fails);
  LoggingSink err(caps.err, 'e', result.drains);
  print(out, err);
  result.out_ok = out.flush();
  return result;
}

// What print_forest does on several threads, with the work shared out as `how` says.
void print_shared_out(const NameNode* first, int nest, const TreeGlyphs& glyphs,
                      const ThreadedPrint& how, ByteSink& out, ByteSink& err) {
  WorkBuffers work(glyphs, nest);
  print_roots_on_threads(first, nest, glyphs, how, work, out, err);
  err.flush();
}

// Returns the lines of a fan of `levels` levels, w0 and v0 each calling w1 and v1 and so on:
// the tree of w0 doubles with each level.
std::string doubling_fan(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) {
    const std::string next = std::to_string(i + 1);
    text += "*w" + std::to_string(i) + "\n w" + next + "\n v" + next + "\n";
    text += "*v" + std::to_string(i) + "\n w" + next + "\n v" + next + "\n";
  }
  return text;
}

// Returns the text of a random intermediate file: definitions calling defined and undefined
// names, so that it has recursion, shared callees and many roots (over a thousand more with
// `many`); with `chain`, also a long chain, and a root above a fan whose tree doubles with each
// level.
std::string random_graph(std::mt19937& random, bool chain, bool many) {
  std::string text;
  const auto defs = 5 + random() % 120;
  const auto names = defs + 1 + random() % 40;  // the names past `defs` are never defined
  for (std::size_t d = 0; d < defs; ++d) {
    text += "*f" + std::to_string(d) + "\n";
    const auto calls = random() % 4;
    for (std::size_t c = 0; c < calls; ++c) {
      // Mostly calls of higher numbers, so that many definitions stay roots.
      const auto callee = random() % 4 == 0 ? random() % names : d + 1 + random() % names;
      text += " f" + std::to_string(callee % names) + "\n";
    }
  }
  if (many) {
    // Roots enough for several jobs of the default size.
    for (int i = 0; i < 1200; ++i) {
      text += "*r" + std::to_string(i) + "\n f" + std::to_string(random() % names) + "\n";
    }
  }
  if (chain) {
    for (int i = 0; i < 40; ++i)
      text += "*c" + std::to_string(i) + "\n c" + std::to_string(i + 1) + "\n";
    text += doubling_fan(12);
  }
  return text;
}

TEST(ThreadedPrinterTest, DrainsExactlyAsOneThreadDoes) {
  std::mt19937 random(2026);
  const std::vector<Capacities> capacities = {{7, 7}, {64, 64}, {4096, 4096}, {65536, 4096}};
  // The work shared out as the product does, and in small pieces whose recordings
  // overflow, so that the calling thread prints some roots itself.
  const std::vector<ThreadedPrint> shares = {
      {.threads = 2},
      {.threads = 3, .job_limit = 64, .roots_per_job = 1},
      {.threads = 8, .job_limit = 4096, .window_bytes = 8192, .roots_per_job = 3}};
  int compared = 0;
  for (int round = 0; round < 8; ++round) {
    const std::string text = random_graph(random, round % 3 == 0, round % 4 == 2);
    StringSink messages;
    const std::unique_ptr<DefTable> table = table_from(text, messages);
    ASSERT_NE(table, nullptr);
    const NameNode* first = round == 4 ? find_definition(*table, "f1") : link_calls(*table);
    for (const int nest : {0, 1, 2, 3, 5, 9}) {
      for (const Capacities caps : capacities) {
        const bool out_fails = round % 4 == 1;
        const Logged expected = logged(caps, out_fails, [&](ByteSink& out, ByteSink& err) {
          print_forest(first, nest, kAsciiGlyphs, 1, out, err);
        });
        for (const std::size_t threads : {std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
          const Logged got = logged(caps, out_fails, [&](ByteSink& out, ByteSink& err) {
            print_forest(first, nest, kAsciiGlyphs, threads, out, err);
          });
          ASSERT_EQ(got.drains, expected.drains)
              << text << "nest " << nest << " threads " << threads << " capacity " << caps.out;
          ASSERT_EQ(got.out_ok, expected.out_ok);
          ++compared;
        }
        if (nest <= 1) continue;  // print_forest alone prints the one message
        for (const ThreadedPrint& how : shares) {
          const Logged got = logged(caps, out_fails, [&](ByteSink& out, ByteSink& err) {
            print_shared_out(first, nest, kShiftJisGlyphs, how, out, err);
          });
          const Logged shift_jis = logged(caps, out_fails, [&](ByteSink& out, ByteSink& err) {
            print_forest(first, nest, kShiftJisGlyphs, 1, out, err);
          });
          ASSERT_EQ(got.drains, shift_jis.drains) << text << "nest " << nest << " roots per job "
                                                  << how.roots_per_job << " capacity " << caps.out;
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 8 * 6 * 4 * 3 + 8 * 4 * 4 * 3);  // every case of the tables
}

TEST(ThreadedPrinterTest, PrintsARootBiggerThanAnyRecordingItself) {
  // Each level doubles the tree: at nest 16 the one root prints tens of thousands of lines.
  const std::string text = doubling_fan(16);
  StringSink messages;
  const std::unique_ptr<DefTable> table = table_from(text, messages);
  ASSERT_NE(table, nullptr);
  const NameNode* first = link_calls(*table);
  const Logged expected = logged({64, 64}, false, [&](ByteSink& out, ByteSink& err) {
    print_forest(first, 16, kAsciiGlyphs, 1, out, err);
  });
  ASSERT_GT(expected.drains.size(), 10000U);
  const ThreadedPrint how{
      .threads = 4, .job_limit = 1024, .window_bytes = 4096, .roots_per_job = 1};
  const Logged got = logged({64, 64}, false, [&](ByteSink& out, ByteSink& err) {
    print_shared_out(first, 16, kAsciiGlyphs, how, out, err);
  });
  EXPECT_EQ(got.drains, expected.drains);
}

}  // namespace
}  // namespace corvane
