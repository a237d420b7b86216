/*
 * Checks how calls bind to definitions and how the uncalled definitions are chained. Small tables
 * are written as text, linked, and compared with expected strings. Larger random ones are compared
 * with a second, plainer computation of the same result from names copied before linking, on one
 * thread and on several. Linking writes into the table's nodes, so every check builds a table of
 * its own and links it before looking at links or looking up a definition.
 */
#include "corvane/table/link.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/test_tables.h"

namespace corvane {
namespace {

using testing::chain_form;
using testing::linked_form;
using testing::random_table_text;
using testing::table_from;

// One table and its expected outcome. In `text` a line starting with '*' opens a definition and
// the blank-led lines after it are its calls. In `linked` a '*' after a definition's name means it
// is called, and each call is followed by '=' and what its `children` leads to: '?' for MARK,
// nothing for a callee without calls.
struct LinkCase {
  const char* what;
  std::string text;
  std::string roots;
  std::string linked;

  // GoogleTest finds this by argument-dependent lookup and prints the short label for a parameter
  // instead of its raw bytes.
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }
};

class LinkCallsTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkCallsTest, BindsCallsAndChainsRoots) {
  const LinkCase& c = GetParam();
  StringSink err;
  const std::unique_ptr<DefTable> table = table_from(c.text, err);
  ASSERT_NE(table, nullptr);
  // Linking happens inside this expectation, so it must stay ahead of the next one, which reads
  // the links it leaves.
  EXPECT_EQ(chain_form(link_calls(*table)), c.roots) << c.what;
  EXPECT_EQ(linked_form(*table), c.linked) << c.what;
}

// In the case with two definitions of g, f's call binds to the first, giving g=h and marking that
// slot. The second g is never bound to, so it stays a root beside f, and its own call to i,
// defined nowhere, keeps the mark. In the mutual recursion case both definitions are called, so no
// root is left and the chain is empty.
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
  // Null and MARK differ here: C is defined but has no calls, so the call holds null, whereas an
  // undefined callee would leave MARK.
  EXPECT_EQ(call_b->next->children, nullptr);      // C calls nothing
  // B's first call is C, so this link too was bound to C's empty list.
  EXPECT_EQ(defs[1]->children->children, nullptr);
}

// 40000 slots exceed 32767, the largest signed 16-bit value, so a slot number or count kept in
// such a type would show up here.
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
  // Only d0 is called, so 39999 roots remain, and the chain must start past slot 0 and still end
  // at d39999.
  EXPECT_EQ(roots, kDefinitions - 1);
  EXPECT_EQ(table->definitions()[0]->next, MARK);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "d39999");
}

// The names of a table as read, before linking: each definition's name with the names of
// its call list, in slot order.
struct TableNames {
  std::vector<std::string> definitions;
  std::vector<std::vector<std::string>> calls;
};

TableNames names_before_linking(DefTable& table) {
  TableNames names;
  for (const NameNode* definition : table.definitions()) {
    names.definitions.emplace_back(definition->name);
    // The reference stays valid through the inner loop because the outer vector grows only on the
    // next definition.
    std::vector<std::string>& calls = names.calls.emplace_back();
    for (const NameNode* call = definition->children; call != nullptr; call = call->next) {
      calls.emplace_back(call->name);
    }
  }
  return names;
}

// Checks `table`, linked by link_calls with `roots` as its result, against the outcome
// that the rule gives for `names`: each call descends into the call list of the first
// definition of its name, or keeps MARK when there is none; a definition is called when
// some call names it and it is the first of that name; the roots are the other
// definitions, in slot order, chained through `next`, the last with null.
void expect_linked_by_the_rule(DefTable& table, const NameNode* roots, const TableNames& names) {
  // Compares addresses rather than names, so that two definitions of one name are told apart.
  const std::span<NameNode* const> defs = table.definitions();
  ASSERT_EQ(defs.size(), names.definitions.size());
  std::map<std::string, std::size_t> first_slot;
  for (std::size_t slot = 0; slot < defs.size(); ++slot) {
    first_slot.emplace(names.definitions[slot], slot);  // keeps the first of each name
  }
  std::vector<bool> called(defs.size(), false);
  for (std::size_t slot = 0; slot < defs.size(); ++slot) {
    const NameNode* call = defs[slot]->children;
    for (const std::string& name : names.calls[slot]) {
      // Ends the check when the list is shorter than the names recorded, before the null call
      // would be dereferenced.
      ASSERT_NE(call, nullptr) << "slot " << slot;
      const auto found = first_slot.find(name);
      if (found == first_slot.end()) {
        EXPECT_EQ(call->children, MARK) << "slot " << slot << " call " << name;
      } else {
        // Only the first slot of a name is ever set, so a later duplicate stays among the expected
        // roots even when its name is called.
        called[found->second] = true;
        EXPECT_EQ(call->children, defs[found->second]->children)
            << "slot " << slot << " call " << name;
      }
      call = call->next;
    }
    EXPECT_EQ(call, nullptr) << "slot " << slot << ": the call list grew";
  }
  std::vector<const NameNode*> expected_roots;
  for (std::size_t slot = 0; slot < defs.size(); ++slot) {
    if (called[slot]) {
      EXPECT_EQ(defs[slot]->next, MARK) << "slot " << slot << " is called";
    } else {
      expected_roots.push_back(defs[slot]);
    }
  }
  std::vector<const NameNode*> chained;
  // The size bound ends the walk if the chain loops: it stops at one entry more than there are
  // definitions, which then fails the comparison.
  for (const NameNode* root = roots; root != nullptr && chained.size() <= defs.size();
       root = root->next) {
    chained.push_back(root);
  }
  EXPECT_EQ(chained, expected_roots);
}

TEST(LinkCallsTest, LinksAsTheRuleSays) {
  // A fixed seed makes the engine give the same sequence on every run, so a failing round can be
  // repeated.
  std::mt19937 random(1992);
  for (int round = 0; round < 300; ++round) {
    // Table sizes asked for grow from 1 to 150 over the rounds, while the last argument cycles
    // through 1 to 7.
    const std::string text = random_table_text(random, 1 + round / 2, 1 + round % 7);
    StringSink err;
    const std::unique_ptr<DefTable> table = table_from(text, err);
    ASSERT_NE(table, nullptr);
    const TableNames names = names_before_linking(*table);
    const NameNode* roots = link_calls(*table);
    expect_linked_by_the_rule(*table, roots, names);
    // A failed ASSERT in the helper returns only from the helper, so the failure is tested for
    // here, to show the offending table once and stop.
    if (HasFailure()) {
      ADD_FAILURE() << text;
      return;
    }
  }
}

TEST(LinkCallsTest, LinksOnSeveralThreadsAsTheRuleSays) {
  // Enough calls for the binding to be split among threads, part boundaries falling
  // inside call lists.
  std::mt19937 random(2026);
  const std::string text = random_table_text(random, 40000, 8);
  for (const std::size_t threads : std::array<std::size_t, 5>{1, 2, 3, 4, 15}) {
    StringSink err;
    const std::unique_ptr<DefTable> table = table_from(text, err);
    ASSERT_NE(table, nullptr);
    // Stops unless there are more than 262144 calls, so that a smaller generated table can't
    // quietly turn this into a test of small tables.
    ASSERT_GT(table->call_count(), std::size_t{4} << 16);
    const TableNames names = names_before_linking(*table);
    const NameNode* roots = link_calls(*table, threads);
    expect_linked_by_the_rule(*table, roots, names);
    if (HasFailure()) {
      ADD_FAILURE() << threads << " threads";
      return;
    }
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
  // The slots are main 0, run 1, step 2, dup 3 and 4, other 5. Linking marks run and step as
  // called and chains main, dup, dup and other.
  const std::unique_ptr<DefTable> table =
      table_from("*main\n run\n puts\n*run\n step\n*step\n*dup\n*dup\n*other\n", err);
  ASSERT_NE(table, nullptr);
  link_calls(*table);
  const NameNode* found = find_definition(*table, c.name);
  // Must come before the cast below, which would turn -1 into a huge index.
  if (c.slot < 0) {
    EXPECT_EQ(found, nullptr) << c.what;
    return;
  }
  ASSERT_EQ(found, table->definitions()[static_cast<std::size_t>(c.slot)]) << c.what;
  // Before the lookup, main's `next` led to slot 3 and run's was MARK; both must now read null.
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
