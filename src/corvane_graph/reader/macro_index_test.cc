#include "corvane_graph/reader/macro_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::reader {
namespace {

// Definitions named as Linux's register headers name theirs: many names, some defined in
// several files, far apart.
std::vector<std::string> names_of(std::uint32_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::uint32_t d = 0; d < count; ++d) {
    names.push_back(d % 7 == 0 ? "mmREG_" + std::to_string(d % 1000)
                               : "mmREG_" + std::to_string(d) + "_MASK");
  }
  return names;
}

std::vector<std::uint32_t> listed(const MacroIndex& index, std::string_view name) {
  const std::span<const std::uint32_t> found = index.of(name);
  return {found.begin(), found.end()};
}

TEST(MacroIndex, ListsEachNamesDefinitionsInOrderWhateverTheThreads) {
  const std::vector<std::string> names = names_of(200000);
  const MacroIndex::NameOf name_of = [&](std::uint32_t d) -> std::string_view { return names[d]; };
  MacroIndex one;
  one.build(static_cast<std::uint32_t>(names.size()), name_of, 1);
  MacroIndex many;
  many.build(static_cast<std::uint32_t>(names.size()), name_of, 6);
  for (const MacroIndex* index : {&one, &many}) {
    EXPECT_EQ(index->size(), names.size());
    // Defined once.
    EXPECT_EQ(listed(*index, "mmREG_199999_MASK"), (std::vector<std::uint32_t>{199999}));
    EXPECT_TRUE(index->may_hold("mmREG_1_MASK"));
    // Defined at every 7000th definition from 14 on, in ascending order.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t d = 14; d < names.size(); d += 7000) expected.push_back(d);
    EXPECT_EQ(listed(*index, "mmREG_14"), expected);
    // Not defined: a prefix, a longer name, the empty name.
    EXPECT_TRUE(index->of("mmREG_").empty());
    EXPECT_TRUE(index->of("mmREG_1_MASKS").empty());
    EXPECT_TRUE(index->of("").empty());
  }
  for (std::uint32_t d = 0; d < names.size(); d += 997) {
    EXPECT_EQ(listed(one, names[d]), listed(many, names[d])) << names[d];
  }
  // Most names that are no definition's are turned away by the sketch.
  int passed = 0;
  for (int i = 0; i < 10000; ++i) passed += many.may_hold("call_" + std::to_string(i)) ? 1 : 0;
  EXPECT_LT(passed, 2000);
}

TEST(MacroIndex, BuiltAgainHoldsOnlyTheNewNames) {
  const std::vector<std::string> first = {"A", "B", "A"};
  const std::vector<std::string> second = {"B"};
  MacroIndex index;
  EXPECT_TRUE(index.of("A").empty());
  index.build(
      3, [&](std::uint32_t d) -> std::string_view { return first[d]; }, 2);
  EXPECT_EQ(listed(index, "A"), (std::vector<std::uint32_t>{0, 2}));
  index.build(
      1, [&](std::uint32_t d) -> std::string_view { return second[d]; }, 2);
  EXPECT_TRUE(index.of("A").empty());
  EXPECT_EQ(listed(index, "B"), (std::vector<std::uint32_t>{0}));
  index.build(0, {}, 4);
  EXPECT_TRUE(index.of("B").empty());
  EXPECT_EQ(index.size(), 0U);
}

}  // namespace
}  // namespace corvane::reader
