#include "corvane_graph/model/macro_uses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_graph/model/include_graph.h"
#include "corvane_graph/model/reach.h"
#include "graph_support.h"

namespace corvane {
namespace {

// u1, u2 and u3 use M, which expands to a call of t; u1's M also has x in its argument.
// other calls t itself. M is defined in m1.h and m2.h; a.c includes m2.h.
CallGraph graph_of_macro() {
  CallGraph g = testing::graph_of(
      {{"a.c",
        "int t(void) { }\nint x(void) { }\nint u1(void) { t(); x(); }\n"
        "int u2(void) { t(); t(); }\nint u3(void) { t(); }\nint other(void) { t(); u3(); }\n"},
       {"m1.h", ""},
       {"m2.h", ""}});
  const NameId m = g.names.intern("M");
  g.call_via.assign(g.call_lines.size(), kNoId);
  for (FunctionId f = 2; f <= 4; ++f) {
    for (const Callee& c : g.calls_of(f)) {
      std::fill(g.call_via.begin() + c.lines_begin, g.call_via.begin() + c.lines_end, m);
    }
  }
  g.macros.push_back({m, 1, 1, true});
  g.macros.push_back({m, 2, 1, true});
  return g;
}

TEST(MacroUsesTest, FindsTheUsersWhatTheMacroExpandsToAndTheDefinitionInSight) {
  const CallGraph g = graph_of_macro();
  const std::vector<std::string> paths = {"a.c", "m1.h", "m2.h"};
  const std::vector<std::vector<IncludeDirective>> includes = {{{"m2.h", false, 1}}};
  const IncludeGraph seen(paths, includes, {});
  const MacroUses uses = macro_uses(g, "M", &seen);
  ASSERT_TRUE(uses.found());
  EXPECT_EQ(uses.users, (std::vector<FunctionId>{2, 3, 4}));
  EXPECT_EQ(uses.calls, (std::vector<std::uint32_t>{2, 2, 1}));
  // x comes in one use of three: an argument's call, not the macro's.
  EXPECT_EQ(uses.targets, (std::vector<FunctionId>{0}));
  EXPECT_EQ(uses.definitions, (std::vector<std::uint32_t>{1}));  // m1.h's no user sees
  EXPECT_TRUE(uses.leads());
  // Without an include graph every definition is said, in input order.
  EXPECT_EQ(macro_uses(g, "M", nullptr).definitions, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_FALSE(macro_uses(g, "t", &seen).found());  // a function no macro made calls of
  EXPECT_FALSE(macro_uses(g, "nope", &seen).found());
}

TEST(MacroUsesTest, AFunctionOfTheNameLeadsWhenMoreCallItThanUseTheMacro) {
  CallGraph g = graph_of_macro();
  const NameId t = g.functions[0].name;
  for (NameId& via : g.call_via) via = via == kNoId ? kNoId : t;  // the macro named t
  const MacroUses uses = macro_uses(g, "t", nullptr);
  EXPECT_EQ(uses.functions, (std::vector<FunctionId>{0}));
  EXPECT_EQ(uses.function_callers, 4U);  // u1, u2, u3 and other
  EXPECT_FALSE(uses.leads());
}

TEST(MacroUsesTest, ACallersReachStartsFromTheUsersOnly) {
  const CallGraph g = graph_of_macro();
  const MacroUses uses = macro_uses(g, "M", nullptr);
  const Reach callers = Reach::from_macro(g, uses, true, kNoId);
  EXPECT_EQ(callers.macro(), uses.name);
  EXPECT_TRUE(callers.start(0));
  for (const FunctionId f : {2U, 3U, 4U, 5U}) EXPECT_TRUE(callers.has(f)) << f;  // other: u3's
  EXPECT_FALSE(callers.has(1));
  const Reach users = Reach::from_macro(g, uses, true, 1);
  EXPECT_FALSE(users.has(5));  // calls t, but not through M
  EXPECT_TRUE(users.keeps(2, FunctionId{0}));
  const Reach callees = Reach::from_macro(g, uses, false, kNoId);
  EXPECT_EQ(callees.macro(), kNoId);
  EXPECT_TRUE(callees.has(0));
  EXPECT_FALSE(callees.has(2));
}

}  // namespace
}  // namespace corvane
