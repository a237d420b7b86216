#include "graph/link.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>

#include "support/test_tables.h"

namespace corvane {
namespace {

using testing::chain_form;
using testing::linked_form;
using testing::random_table_text;
using testing::table_from;

struct LinkCase {
  const char* what;
  std::string text;
  std::string roots;
  std::string linked;

  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }
};

class LinkCallsTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkCallsTest, BindsCallsAndChainsRoots) {
  const LinkCase& c = GetParam();
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(c.text, err);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(chain_form(link_calls(*table)), c.roots) << c.what;
  EXPECT_EQ(linked_form(*table), c.linked) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkCallsTest,
    ::testing::Values(LinkCase{"empty table", "", "", ""},
                      LinkCase{"self recursion is a call", "*f\n f\n*g\n", "g", "f*{f=f} g{}"},
                      LinkCase{"mutual recursion", "*a\n b\n*b\n a\n", "", "a*{b=a} b*{a=b}"},
                      LinkCase{"undefined callees keep the mark", "*main\n puts\n show\n*show\n",
                               "main", "main{puts=?,show=} show*{}"},
                      LinkCase{"roots in table order", "*c\n*b\n x\n*a\n*x\n", "c b a",
                               "c{} b{x=} a{} x*{}"},
                      LinkCase{"A calls B and C, B calls C", "*A\n B\n C\n*B\n C\n*C\n", "A",
                               "A{B=C,C=} B*{C=} C*{}"},
                      LinkCase{"the first of two definitions takes every call",
                               "*f\n g\n*g\n h\n*g\n i\n*h\n", "f g", "f{g=h} g*{h=} g{i=?} h*{}"},
                      LinkCase{"binding is case-sensitive", "*f\n F\n*F\n", "f", "f{F=} F*{}"},
                      LinkCase{"a call bound before its callee was read",
                               "*a\n b\n*b\n c\n*c\n d\n", "a", "a{b=c} b*{c=d} c*{d=?}"}));

TEST(LinkCallsTest, CallsShareTheCalleeHead) {
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from("*A\n B\n C\n*B\n C\n D\n*C\n*D\n", err);
  ASSERT_NE(table, nullptr);
  link_calls(*table);
  const auto defs = table->definitions();
  const NameNode* call_b = defs[0]->children;
  EXPECT_EQ(call_b->children, defs[1]->children);  // a copy of the head, not B itself
  EXPECT_EQ(call_b->next->children, nullptr);      // C calls nothing
  EXPECT_EQ(defs[1]->children->children, nullptr);
}

TEST(LinkCallsTest, TablesPastThe16BitRange) {
  constexpr int kDefinitions = 40000;
  std::string text;
  for (int i = 0; i < kDefinitions; ++i) text += "*d" + std::to_string(i) + "\n";
  text += " d0\n";  // the last definition calls the first
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(text, err);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->definitions().size(), std::size_t{kDefinitions});
  int roots = 0;
  const NameNode* last = nullptr;
  for (const NameNode* root = link_calls(*table); root != nullptr; root = root->next) {
    ++roots;
    last = root;
  }
  EXPECT_EQ(roots, kDefinitions - 1);
  EXPECT_EQ(table->definitions()[0]->next, MARK);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "d39999");
}

// Links `table` the plain way: each call, list by list in slot order, searches the table
// from its first slot and binds to the first definition of its name.
const NameNode* link_by_walk(DefTable& table) {
  // for_each_call visits the lists in slot order, each in list order.
  table.for_each_call([&table](NameNode& call) {
    for (NameNode* const callee : table.definitions()) {
      if (callee->name == call.name) {
        call.children = callee->children;
        callee->next = MARK;
        break;
      }
    }
  });
  NameNode* head = nullptr;
  NameNode* tail = nullptr;
  for (NameNode* const definition : table.definitions()) {
    if (definition->next == MARK) continue;
    if (tail == nullptr) {
      head = definition;
    } else {
      tail->next = definition;
    }
    tail = definition;
  }
  return head;
}

// Returns the links of `table` as slot numbers: each definition's `next` (root chain or
// mark) and, for each call, the slot whose call list it descends into.
std::string link_shape(DefTable& table, const NameNode* roots) {
  std::map<const NameNode*, std::size_t> slot_of;
  std::map<const NameNode*, std::size_t> slot_of_head;
  const auto defs = table.definitions();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    slot_of[defs[i]] = i;
    if (defs[i]->children != nullptr) slot_of_head[defs[i]->children] = i;
  }
  const auto slot = [](const std::map<const NameNode*, std::size_t>& m, const NameNode* node) {
    if (node == nullptr) return std::string("-");
    if (node == MARK) return std::string("M");
    const auto found = m.find(node);
    return found == m.end() ? std::string("?") : std::to_string(found->second);
  };
  std::string s = "roots " + slot(slot_of, roots) + ";";
  for (const NameNode* definition : defs) {
    s += " " + slot(slot_of, definition->next) + "{";
    for (const NameNode* call = definition->children; call != nullptr; call = call->next) {
      s += slot(slot_of_head, call->children) + ",";
    }
    s += "}";
  }
  return s;
}

TEST(LinkCallsTest, BindsWhereTheWalkFromTheFirstSlotBinds) {
  std::mt19937 random(1992);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_table_text(random, 1 + round / 2, 1 + round % 7);
    StringSink err;
    const std::unique_ptr<DefTable> linked = table_from(text, err);
    const std::unique_ptr<DefTable> walked = table_from(text, err);
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(walked, nullptr);
    const NameNode* roots = link_calls(*linked);
    const NameNode* walked_roots = link_by_walk(*walked);
    ASSERT_EQ(link_shape(*linked, roots), link_shape(*walked, walked_roots)) << text;
    EXPECT_EQ(chain_form(roots), chain_form(walked_roots));
  }
}

TEST(LinkCallsTest, BindsOnSeveralThreadsAsOnOne) {
  // Enough calls for the binding to be split among threads, part boundaries falling
  // inside call lists.
  std::mt19937 random(2026);
  const std::string text = random_table_text(random, 40000, 8);
  StringSink err;
  const std::unique_ptr<DefTable> one = table_from(text, err);
  ASSERT_NE(one, nullptr);
  ASSERT_GT(one->call_count(), std::size_t{4} << 16);
  const NameNode* one_roots = link_calls(*one, 1);
  const std::string expected = link_shape(*one, one_roots);
  for (const std::size_t threads : std::array<std::size_t, 4>{2, 3, 4, 15}) {
    const std::unique_ptr<DefTable> several = table_from(text, err);
    ASSERT_NE(several, nullptr);
    const NameNode* roots = link_calls(*several, threads);
    EXPECT_EQ(link_shape(*several, roots), expected) << threads;
    EXPECT_EQ(chain_form(roots), chain_form(one_roots)) << threads;
  }
}

struct FindCase {
  const char* what;
  std::string name;
  int slot;  // -1: not found

  friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.what; }
};

class FindDefinitionTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindDefinitionTest, SelectsTheFirstDefinitionAlone) {
  const FindCase& c = GetParam();
  StringSink err;
  const std::unique_ptr<DefTable> table =
      table_from("*main\n run\n puts\n*run\n step\n*step\n*dup\n*dup\n*other\n", err);
  ASSERT_NE(table, nullptr);
  link_calls(*table);
  const NameNode* found = find_definition(*table, c.name);
  if (c.slot < 0) {
    EXPECT_EQ(found, nullptr) << c.what;
    return;
  }
  ASSERT_EQ(found, table->definitions()[static_cast<std::size_t>(c.slot)]) << c.what;
  EXPECT_EQ(found->next, nullptr) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindDefinitionTest,
                         ::testing::Values(FindCase{"a called function", "run", 1},
                                           FindCase{"a root with roots after it", "main", 0},
                                           FindCase{"only called, never defined", "puts", -1},
                                           FindCase{"another case", "Main", -1},
                                           FindCase{"a longer name", "mainx", -1},
                                           FindCase{"defined twice", "dup", 3},
                                           FindCase{"the last root", "other", 5}));

}  // namespace
}  // namespace corvane
