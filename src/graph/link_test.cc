#include "graph/link.h"

#include <gtest/gtest.h>

#include <string>

#include "graph/test_tables.h"

namespace corvane {
namespace {

using testing::chain_form;
using testing::linked_form;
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
  EXPECT_EQ(chain_form(link_calls(table.get())), c.roots) << c.what;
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
  link_calls(table.get());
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
  for (const NameNode* root = link_calls(table.get()); root != nullptr; root = root->next) {
    ++roots;
    last = root;
  }
  EXPECT_EQ(roots, kDefinitions - 1);
  EXPECT_EQ(table->definitions()[0]->next, MARK);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "d39999");
}

TEST(LinkCallsTest, NoTableLinksNothing) {
  EXPECT_EQ(link_calls(nullptr), nullptr);
  EXPECT_EQ(find_definition(nullptr, "main"), nullptr);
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
  link_calls(table.get());
  const NameNode* found = find_definition(table.get(), c.name);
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
