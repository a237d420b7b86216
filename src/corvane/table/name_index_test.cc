#include "corvane/table/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane/table/name_hash.h"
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

// Returns `count` names of the form g<number> whose home slot in an index of `slots` slots
// is `home`.
std::vector<std::string> names_homed_at(std::size_t home, std::size_t slots, int count) {
  std::vector<std::string> names;
  for (long i = 0; static_cast<int>(names.size()) < count; ++i) {
    std::string name = "g" + std::to_string(i);
    if ((hash_name(name) & (slots - 1)) == home) names.push_back(std::move(name));
  }
  return names;
}

// Large enough to be built on several threads: each name found is its first definition,
// at every thread count. Names crowd the last slot before the middle of the index, where
// the probes of two threads' regions meet, and its very last slot, whose probes wrap round
// to the start; many names are defined twice.
TEST(NameIndexTest, BuiltOnSeveralThreadsFindsTheFirstDefinitionOfEachName) {
  constexpr int kDefinitions = 1 << 17;  // an index of 2^18 slots
  constexpr std::size_t kSlots = std::size_t{1} << 18;
  std::vector<std::string> crowd = names_homed_at(kSlots / 2 - 1, kSlots, 4);
  for (std::string& name : names_homed_at(kSlots - 1, kSlots, 4)) crowd.push_back(std::move(name));
  std::mt19937 random(2026);
  std::string text;
  int written = 0;
  auto define = [&](const std::string& name) {
    text += "*" + name + "\n";
    ++written;
  };
  for (const std::string& name : crowd) define(name);
  for (int i = 0; written < 100000; ++i) define("f" + std::to_string(i));
  for (const std::string& name : crowd) define(name);
  while (written < kDefinitions) define("f" + std::to_string(random() % 99000));
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(text, err);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->definitions().size(), static_cast<std::size_t>(kDefinitions));
  std::unordered_map<std::string_view, const NameNode*> first;
  for (const NameNode* definition : table->definitions()) {
    first.try_emplace(definition->name, definition);
  }
  for (const std::size_t threads : {1UL, 2UL, 3UL, 8UL}) {
    const NameIndex index(table->definitions(), threads);
    for (const auto& [name, definition] : first) {
      ASSERT_EQ(index.find(name), definition) << name << " at " << threads << " threads";
    }
    EXPECT_EQ(index.find("f100000"), nullptr);
  }
}

TEST(NameIndexTest, EmptyTable) {
  const NameIndex index(std::span<NameNode* const>{});
  EXPECT_EQ(index.find("main"), nullptr);
  EXPECT_EQ(index.find(""), nullptr);
}

}  // namespace
}  // namespace corvane
