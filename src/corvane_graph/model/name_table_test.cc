#include "corvane_graph/model/name_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane_graph/model/column.h"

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

// A table read in place from another's bytes, ends and places finds what that one found,
// and takes new names once it is changed (its names copied then).
TEST(NameTableTest, ReadInPlaceFindsTheSameAndGrows) {
  NameTable table;
  for (int i = 0; i < 1000; ++i) table.intern("name_" + std::to_string(i));
  const std::string bytes = table.all_bytes();
  const std::vector<std::uint32_t> ends = table.ends();
  const std::vector<NameTable::Slot> slots(table.slots().begin(), table.slots().end());
  std::optional<NameTable> read =
      NameTable::in_place(bytes, Column<std::uint32_t>::view(ends.data(), ends.size()),
                          Column<NameTable::Slot>::view(slots.data(), slots.size()));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1000U);
  EXPECT_EQ((*read)[7], "name_7");
  EXPECT_EQ(read->find("name_999"), 999U);
  EXPECT_EQ(read->find("name_1000"), std::nullopt);
  for (int i = 0; i < 5000; ++i) read->intern("other_" + std::to_string(i));
  EXPECT_EQ(read->find("name_999"), 999U);
  EXPECT_EQ(read->intern("name_3"), 3U);
  EXPECT_EQ(read->find("other_4999"), 5999U);
}

// Parts that do not fit together are refused; a place naming no name ends a search.
TEST(NameTableTest, ReadInPlaceRefusesWhatDoesNotFit) {
  const std::string bytes = "abcd";
  const std::vector<std::uint32_t> ends = {1, 3, 4};
  const std::vector<std::uint32_t> backwards = {3, 1, 4};
  const std::vector<NameTable::Slot> four(4);
  const std::vector<NameTable::Slot> three(3);
  const auto read = [&](const std::vector<std::uint32_t>& e, const std::vector<NameTable::Slot>& s,
                        std::string_view b) {
    return NameTable::in_place(b, Column<std::uint32_t>::view(e.data(), e.size()),
                               Column<NameTable::Slot>::view(s.data(), s.size()));
  };
  EXPECT_TRUE(read(ends, four, bytes));
  EXPECT_FALSE(read(backwards, four, bytes));
  EXPECT_FALSE(read(ends, three, bytes));
  EXPECT_FALSE(read(ends, four, "abc"));
  EXPECT_FALSE(read(ends, std::vector<NameTable::Slot>(2), bytes));
  const std::vector<NameTable::Slot> wild(4, NameTable::Slot{77, 0});
  const std::optional<NameTable> table = read(ends, wild, bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->find("a"), std::nullopt);
  EXPECT_EQ((*table)[1], "bc");
}

}  // namespace
}  // namespace corvane
