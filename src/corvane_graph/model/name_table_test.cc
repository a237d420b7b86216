#include "corvane_graph/model/name_table.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(NameTableTest, GivesEachDistinctNameOneNumberInOrderOfFirstComing) {
  NameTable table;
  EXPECT_EQ(table.intern("main"), 0U);
  EXPECT_EQ(table.intern("init"), 1U);
  EXPECT_EQ(table.intern("main"), 0U);
  EXPECT_EQ(table.intern(std::string_view("a\0b", 3)), 2U);
  EXPECT_EQ(table.intern("a"), 3U);
  EXPECT_EQ(table.size(), 4U);
  EXPECT_EQ(table[2], std::string_view("a\0b", 3));
  EXPECT_EQ(table.find("init"), 1U);
  EXPECT_EQ(table.find("Init"), std::nullopt);
}

TEST(NameTableTest, KeepsManyAndLongNamesWhole) {
  NameTable table;
  const std::string long_name(200000, 'x');  // larger than one chunk of storage
  for (int i = 0; i < 50000; ++i) table.intern("name_" + std::to_string(i));
  const NameId id = table.intern(long_name);
  for (int i = 0; i < 50000; ++i) {
    ASSERT_EQ(table[static_cast<NameId>(i)], "name_" + std::to_string(i));
  }
  EXPECT_EQ(table[id], long_name);
  EXPECT_EQ(table.find(long_name), id);
  EXPECT_EQ(table.find("name_49999"), 49999U);
}

}  // namespace
}  // namespace corvane
