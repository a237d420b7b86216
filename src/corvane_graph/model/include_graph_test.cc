#include "corvane_graph/model/include_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Inputs as "path: include <include>", the directories for -I, and what each input should
// include directly and see, as "direct / visible" with the inputs' numbers.
struct IncludeCase {
  std::string name;
  std::vector<std::string> inputs;
  std::vector<std::string> directories;
  std::vector<std::string> expected;
};

std::string joined(std::span<const std::uint32_t> ids) {
  std::string out;
  for (const std::uint32_t id : ids) out += (out.empty() ? "" : " ") + std::to_string(id);
  return out;
}

void PrintTo(const IncludeCase& c, std::ostream* out) {
  *out << c.name;
}

class IncludeGraphTest : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeGraphTest, ResolvesAndClosesAsTheCaseSays) {
  std::vector<std::string> paths;
  std::vector<std::vector<IncludeDirective>> includes;
  for (const std::string& input : GetParam().inputs) {
    const std::size_t colon = input.find(':');
    paths.push_back(input.substr(0, colon));
    includes.emplace_back();
    std::string rest = colon == std::string::npos ? "" : input.substr(colon + 1);
    for (std::size_t at = 0; at < rest.size();) {
      const std::size_t end = std::min(rest.find(' ', at), rest.size());
      const std::string word = rest.substr(at, end - at);
      const bool angled = word.size() > 2 && word.front() == '<' && word.back() == '>';
      if (end > at) {
        includes.back().push_back({angled ? word.substr(1, word.size() - 2) : word, angled, 1});
      }
      at = end + 1;
    }
  }
  const IncludeGraph graph(paths, includes, GetParam().directories);
  ASSERT_EQ(graph.size(), paths.size());
  for (std::uint32_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(joined(graph.direct(i)) + " / " + joined(graph.visible(i)), GetParam().expected[i])
        << paths[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeGraphTest,
    ::testing::Values(
        IncludeCase{"RelativeToTheIncludingFile",
                    {"fs/a.c: b.h ../inc/c.h", "fs/b.h", "inc/c.h", "b.h"},
                    {},
                    {"1 2 / 1 2", " / ", " / ", " / "}},
        IncludeCase{"DotsTakenOutLexically",
                    {"./fs/x/a.c: ./../y/./b.h", "fs/y/b.h: .././y/../../top.h", "top.h"},
                    {},
                    {"1 / 1 2", "2 / 2", " / "}},
        IncludeCase{"IncludeDirectoriesInOrderAfterTheOwnDirectory",
                    {"src/m.c: linux/list.h own.h", "one/linux/list.h", "two/linux/list.h",
                     "src/own.h", "one/own.h"},
                    {"two", "one"},
                    {"2 3 / 2 3", " / ", " / ", " / ", " / "}},
        IncludeCase{"BySuffixTheNearestThenTheShortest",
                    {"include/linux/list.h", "drivers/x/include/linux/list.h",
                     "drivers/x/core.c: linux/list.h", "kernel/k.c: linux/list.h",
                     "tools/include/linux/list.h", "ist.h"},
                    {},
                    {" / ", " / ", "1 / 1", "0 / 0", " / ", " / "}},
        // A program's own copy under its top before a shorter one of the tree above it,
        // which the tree's own files take.
        IncludeCase{"BySuffixNeverIntoAnotherProgramsTreeWhenANearerOneIsThere",
                    {"include/linux/bpf.h", "tools/include/uapi/linux/bpf.h",
                     "tools/lib/bpf/bpf.c: <linux/bpf.h>", "kernel/bpf/core.c: <linux/bpf.h>",
                     "include/uapi/linux/bpf.h"},
                    {},
                    {" / ", " / ", "1 / 1", "0 / 0", " / "}},
        IncludeCase{
            "BySuffixNoneOfSeveralAsNearAndAsShort",
            {"arch/alpha/include/asm/irqflags.h", "arch/x86/include/asm/irqflags.h",
             "include/linux/irqflags.h: asm/irqflags.h", "arch/x86/kernel/irq.c: asm/irqflags.h"},
            {},
            {" / ", " / ", " / ", "1 / 1"}},
        IncludeCase{"CyclesSeeEachOther",
                    {"a.h: b.h", "b.h: c.h a.h", "c.h: a.h d.h", "d.h", "m.c: b.h b.h m.c"},
                    {},
                    {"1 / 1 2 3", "2 0 / 0 2 3", "0 3 / 0 1 3", " / ", "1 / 0 1 2 3"}},
        // A standard header is the system's: never by the end of a path (jemalloc's internal
        // assert.h from redis's src/), unless an -I directory holds it, or, written in
        // quotes, the including file's directory; a name that only ends like one is not one.
        IncludeCase{"StandardHeadersAreTheSystems",
                    {"src/server.c: <assert.h> <sys/types.h> stdio.h <jemalloc/internal/assert.h>",
                     "deps/jemalloc/include/jemalloc/internal/assert.h", "deps/compat/sys/types.h",
                     "lib/stdio.h", "lib/a.c: stdio.h <stdio.h> <math.h>", "lib/math.h",
                     "msvc/stdint.h", "lib/b.c: <stdint.h> <mystdio.h>", "lib/mystdio.h"},
                    {"msvc"},
                    {"1 / 1", " / ", " / ", " / ", "3 / 3", " / ", " / ", "6 8 / 6 8", " / "}},
        IncludeCase{"NamesOfNoInputResolveToNothing",
                    {"a.c: stdio.h ../../x.h", "x.h"},
                    {"/usr/include"},
                    {"1 / 1", " / "}}),
    [](const ::testing::TestParamInfo<IncludeCase>& p) { return p.param.name; });

TEST(IncludeGraphTest, NormalizesPathsAndCountsSharedDirectories) {
  EXPECT_EQ(normalize_path("a/./b//c/../d"), "a/b/d");
  EXPECT_EQ(normalize_path("../a/../../b"), "../../b");
  EXPECT_EQ(normalize_path("/../a"), "/a");
  EXPECT_EQ(common_directories("fs/ext4/inode.c", "fs/ext4/super.c"), 2U);
  EXPECT_EQ(common_directories("fs/ext4/inode.c", "fs/ext2/inode.c"), 1U);
  EXPECT_EQ(common_directories("fs/a.c", "kernel/a.c"), 0U);
  EXPECT_EQ(common_directories("a.c", "b.c"), 0U);
}

}  // namespace
}  // namespace corvane
