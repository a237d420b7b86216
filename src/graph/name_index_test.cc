#include "graph/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_tables.h"

namespace corvane {
namespace {

using testing::random_table_text;
using testing::table_from;

// The walk from the first slot that the index stands in for.
const NameNode* first_by_walk(DefTable& table, std::string_view name) {
  for (const NameNode* definition : table.definitions()) {
    if (definition->name == name) return definition;
  }
  return nullptr;
}

TEST(NameIndexTest, FindsWhatTheWalkFromTheFirstSlotFinds) {
  std::mt19937 random(1992);
  for (int round = 0; round < 200; ++round) {
    const std::string text = random_table_text(random, 1 + round * 3, 3);
    StringSink err;
    const std::unique_ptr<DefTable> table = table_from(text, err);
    ASSERT_NE(table, nullptr);
    const NameIndex index(table->definitions());
    // Every name of the text, defined or only called, and a few that appear nowhere.
    std::vector<std::string_view> names;
    for (const NameNode* definition : table->definitions()) {
      names.push_back(definition->name);
      for (const NameNode* call = definition->children; call != nullptr; call = call->next) {
        names.push_back(call->name);
      }
    }
    for (const std::string_view name : names) {
      EXPECT_EQ(index.find(name), first_by_walk(*table, name)) << name;
    }
    for (const std::string_view absent : {"", "zzzzzzzzz", "a_b_c_d_e_f_g_h_i"}) {
      EXPECT_EQ(index.find(absent), first_by_walk(*table, absent)) << absent;
    }
  }
}

TEST(NameIndexTest, KeepsTheFirstOfDefinitionsThatDifferOnlyLate) {
  const std::string a(77, 'a');
  const std::string b = a.substr(0, 76) + 'b';
  StringSink err;
  const std::unique_ptr<DefTable> table =
      table_from("*" + a + "\n*" + b + "\n*" + a + "\n*\n*" + b + "\n*\n", err);
  ASSERT_NE(table, nullptr);
  const NameIndex index(table->definitions());
  const auto defs = table->definitions();
  EXPECT_EQ(index.find(a), defs[0]);
  EXPECT_EQ(index.find(b), defs[1]);
  EXPECT_EQ(index.find(""), defs[3]);
  EXPECT_EQ(index.find(a.substr(0, 76)), nullptr);
}

TEST(NameIndexTest, EmptyTable) {
  const NameIndex index(std::span<NameNode* const>{});
  EXPECT_EQ(index.find("main"), nullptr);
  EXPECT_EQ(index.find(""), nullptr);
}

}  // namespace
}  // namespace corvane
