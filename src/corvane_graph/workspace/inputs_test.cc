/*
 * Checks which included files are taken as further inputs when their names are not those of C
 * sources or headers. The tests build a small tree in a scratch directory, pass hand-written
 * directives to included_inputs, and compare the paths found, their includers and the names that
 * lead back to them. The set of taken files is passed from call to call where a second look should
 * find nothing new.
 */
#include "corvane_graph/workspace/inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace corvane {
namespace {

// Returns the paths of `found`, each with its includer and the includer's name from it.
std::vector<std::string> described(const std::vector<IncludedInput>& found,
                                   const std::string& base) {
  std::vector<std::string> out;
  for (const IncludedInput& f : found) {
    // Cuts off the scratch directory, so each path must begin with `base`; what is left reads like
    // "src/more.inc from 1 as sub/x.c".
    out.push_back(f.input.path.substr(base.size()) + " from " + std::to_string(f.includer) +
                  " as " + f.includer_name);
  }
  return out;
}

TEST(IncludedInputsTest, FindsFilesOfOtherNamesBesideTheIncluderThenThroughDirectories) {
  const testing::ScratchDir dir;
  // The generic form has '/' between its parts on every platform, which is what the search splits
  // paths at.
  const std::string base = dir.path().generic_string() + "/";
  std::filesystem::create_directories(dir.path() / "src");
  std::filesystem::create_directories(dir.path() / "inc");
  dir.write("src/commands.def", "MAKE_CMD(get, getCommand),\n");
  dir.write("src/commands.c", "");
  dir.write("src/more.inc", "");
  dir.write("inc/table.inc", "");
  dir.write("inc/sys.inc", "");
  dir.write("src/other.h", "");
  // src/sub/x.c is never written: an includer serves only as a path here, and its directives are
  // given by hand.
  const std::vector<std::string> paths = {base + "src/commands.c", base + "src/sub/x.c"};
  const std::vector<std::vector<IncludeDirective>> includes = {
      {{"commands.def", false, 3},
       {"other.h", false, 4},       // a header's name: the walk's business, not read here
       {"commands.def", false, 5},  // once
       {"missing.def", false, 6},
       {"table.inc", false, 7},  // through -I
       {"sys.inc", true, 8}},    // angled: -I only, and found there
      {{"../more.inc", false, 1}, {"more.inc", true, 2}}};
  const std::vector<std::string> dirs = {base + "inc"};
  TakenFiles taken;
  const std::vector<IncludedInput> found = included_inputs(paths, includes, 0, dirs, taken);
  // table.inc is not in src and so comes from inc, from where its includer is ../src/commands.c.
  // For the second input, ../more.inc leads from src/sub to src/more.inc, while the angled
  // more.inc is looked for in inc only and not found.
  EXPECT_EQ(
      described(found, base),
      (std::vector<std::string>{
          "src/commands.def from 0 as commands.c", "inc/table.inc from 0 as ../src/commands.c",
          "inc/sys.inc from 0 as ../src/commands.c", "src/more.inc from 1 as sub/x.c"}));
  // Taken once: a second look finds them taken, and from `from` on only.
  EXPECT_TRUE(included_inputs(paths, includes, 0, dirs, taken).empty());
  // An empty set is needed here: with `taken` the result would be empty whatever `from` is. From
  // input 1 on, only ../more.inc is found.
  TakenFiles none;
  EXPECT_EQ(included_inputs(paths, includes, 1, dirs, none).size(), 1U);
}

TEST(IncludedInputsTest, LeavesOutWhatIsAnInputAlready) {
  const testing::ScratchDir dir;
  const std::string base = dir.path().generic_string() + "/";
  dir.write("a.def", "");
  // The second input is written with "./" and matches only once normalized. As `taken` starts
  // empty, it is the path and not the file's identity that keeps a.def out.
  const std::vector<std::string> paths = {base + "a.c", base + "./a.def"};
  const std::vector<std::vector<IncludeDirective>> includes = {{{"a.def", false, 1}}};
  TakenFiles taken;
  EXPECT_TRUE(included_inputs(paths, includes, 0, {}, taken).empty());
}

}  // namespace
}  // namespace corvane
