#include "corvane_graph/model/name_filter.h"

#include <gtest/gtest.h>

#include <tuple>

namespace corvane {
namespace {

TEST(NameFilterTest, MatchesShellPatterns) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*", "", true},          {"*", "abc", true},       {"a*", "abc", true},
      {"a*", "bac", false},     {"*c", "abc", true},      {"a*b*c", "aXbYbc", true},
      {"a*b*c", "aXbY", false}, {"?", "a", true},         {"?", "", false},
      {"a?c", "abc", true},     {"a?c", "ac", false},     {"[ab]x", "bx", true},
      {"[ab]x", "cx", false},   {"[!ab]x", "cx", true},   {"[^ab]x", "ax", false},
      {"[a-c]", "b", true},     {"[a-c]", "d", false},    {"[]]", "]", true},
      {"[", "[", true},         {"a[", "a[", true},       {"\\*", "*", true},
      {"\\*", "a", false},      {"pr*k", "printk", true}, {"*_lock*", "spin_lock_irq", true},
      {"x*", "x", true},        {"**a", "ba", true},      {"abc", "abcd", false},
  };
  for (const auto& [pattern, text, expected] : cases) {
    EXPECT_EQ(matches_pattern(pattern, text), expected) << pattern << " " << text;
  }
}

TEST(NameFilterTest, TakesNamesWholeAndPatternsAsPatterns) {
  NameFilter filter;
  EXPECT_TRUE(filter.empty());
  filter.add("printk");
  filter.add("spin_*");
  EXPECT_FALSE(filter.empty());
  EXPECT_TRUE(filter.matches("printk"));
  EXPECT_FALSE(filter.matches("printk2"));
  EXPECT_TRUE(filter.matches("spin_lock"));
  EXPECT_FALSE(filter.matches("rspin_lock"));
  EXPECT_TRUE(filter.drops(7, "spin_unlock"));
  EXPECT_TRUE(filter.drops(7, "spin_unlock"));  // remembered
  EXPECT_FALSE(filter.drops(3, "kfree"));
}

}  // namespace
}  // namespace corvane
