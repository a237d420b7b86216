#include "corvane/driver/ordered_appends.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "test_support.h"
#include "texts/messages.h"

namespace corvane {
namespace {

struct Outcome {
  std::string err;
  std::string file;
  CollectedNames collected;
};

enum class Mode {
  kEachAlone,  // every source's lines appended as soon as they are added
  kTogether,   // all appended at the end
};

// Five sources: the third one's lines don't fit under the size limit, the fourth can't be
// loaded (its message alone) and the fifth fits again.
Outcome append_five(const std::string& path, Mode mode) {
  Result<IntermediateFile> file = IntermediateFile::create(path);
  EXPECT_TRUE(file.ok());
  StringSink err;
  Outcome outcome;
  {
    const testing::FileSizeLimit limit(40);
    OrderedAppends appends(*file, outcome.collected, err);
    const std::string lines[] = {"*a\n b\n", "*c\n", "*big\n " + std::string(60, 'x') + "\n", "",
                                 "*d\n e\n"};
    for (int i = 0; i < 5; ++i) {
      std::string said = std::string(messages::kNowReadingHead) + "s" + std::to_string(i) + "\n";
      appends.add(std::move(said), lines[i], i == 3 ? 0 : 1);
      if (mode == Mode::kEachAlone) appends.flush();
    }
    appends.flush();
  }
  outcome.err = err.str();
  const std::unique_ptr<ByteReader> in = file->read_back().value();
  std::string bytes(4096, '\0');
  bytes.resize(in->read_into(bytes));
  outcome.file = bytes;
  return outcome;
}

TEST(OrderedAppends, ShowsEveryMessageWhereAOneByOneRunDoes) {
  for (const Mode mode : {Mode::kEachAlone, Mode::kTogether}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testing::ScratchDir dir;
    const std::string path = dir.file("cvn.tmp");
    const Outcome outcome = append_five(path, mode);
    EXPECT_EQ(outcome.err,
              "    now reading s0\n    now reading s1\n    now reading s2\n"
              "    can't write " +
                  path +
                  "\n"
                  "    now reading s3\n    now reading s4\n");
    EXPECT_EQ(outcome.file, "*a\n b\n*c\n*d\n e\n");
    EXPECT_EQ(outcome.collected.definitions, 3);
    EXPECT_TRUE(outcome.collected.lines_lost);
  }
}

}  // namespace
}  // namespace corvane
