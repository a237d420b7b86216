#include "corvane_graph/writers/macro_insides.h"

#include <gtest/gtest.h>

#include "graph_support.h"

namespace corvane {
namespace {

TEST(MacroInsidesTest, FoldsBuiltinsAndTheHelpersOfAMacrosOwnFile) {
  // f calls a builtin, then h twice: once through LOG (which h's file a.h defines), once
  // through OTHER (defined in b.c), and g through LOG, though g stands in b.c.
  CallGraph g = testing::graph_of(
      {{"a.h", "static int h(void) { }\n"},
       {"b.c", "int f(void) { __builtin_expect(); h(); h(); g(); }\nint g(void) { }\n"}});
  const NameId log = g.names.intern("LOG");
  const NameId other = g.names.intern("OTHER");
  g.macros.push_back({log, 0, 1, true});
  g.macros.push_back({other, 1, 1, true});
  g.call_via.assign(g.call_lines.size(), kNoId);
  const Callee& builtin = g.callees[testing::call_index(g, 1, "__builtin_expect")];
  const Callee& h = g.callees[testing::call_index(g, 1, "h")];
  const Callee& callee_g = g.callees[testing::call_index(g, 1, "g")];
  g.call_via[h.lines_begin] = log;
  g.call_via[h.lines_begin + 1] = other;
  g.call_via[callee_g.lines_begin] = log;
  const MacroInsides insides(g);
  EXPECT_TRUE(insides.folded(builtin, 0));
  EXPECT_TRUE(insides.all_folded(builtin));
  EXPECT_TRUE(insides.folded(h, 0));
  EXPECT_FALSE(insides.folded(h, 1));
  EXPECT_FALSE(insides.all_folded(h));  // one of its calls is the code's: it stays
  EXPECT_FALSE(insides.folded(callee_g, 0));
  const std::vector<char> folded = insides.folded_calls();
  EXPECT_EQ(folded[testing::call_index(g, 1, "__builtin_expect")], 1);
  EXPECT_EQ(folded[testing::call_index(g, 1, "h")], 0);
}

}  // namespace
}  // namespace corvane
