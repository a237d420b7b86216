#include "corvane_graph/model/unused.h"

#include <gtest/gtest.h>

#include <string>

#include "graph_support.h"

namespace corvane {
namespace {

std::string listed(const CallGraph& g) {
  std::string out;
  for (const UnusedFunction& u : find_unused(g)) {
    out += std::string(g.name_of(u.function)) + ":" +
           std::to_string(static_cast<int>(u.certainty)) + " ";
  }
  return out;
}

TEST(UnusedTest, ListsWhatNothingUsesTheSurestFirst) {
  // a.h declares api and extra; b.c includes it, c.c does not: api is meant for b.c.
  CallGraph g = testing::graph_of(
      {{"a.h", ""},
       {"c.c",
        "int main(void) { used(); }\nint used(void) { }\nint api(void) { }\nint extra(void) { }\n"
        "int self(void) { self(); }\nint cond(void) { }\nint made(void) { }\nint out(void) { }\n"},
       {"b.c", "int other(void) { }\n"}});
  g.files[2].includes = {0};
  g.files[1].includes = {0};
  const auto id = [&](std::string_view name) { return definitions_named(g, name).front(); };
  g.declarations = {{g.functions[id("api")].name, 0}};
  std::sort(g.declarations.begin(), g.declarations.end());
  g.functions[id("self")].is_static = true;
  g.functions[id("cond")].is_static = true;
  g.functions[id("cond")].conditional = true;
  g.functions[id("made")].via = g.names.intern("DEFINE");
  g.functions[id("out")].left_out = true;
  // main is an entry point, used is called, api declared for b.c; self calls only itself.
  EXPECT_EQ(listed(g), "self:0 extra:1 cond:1 other:1 made:2 out:2 ");
  // A name used as a value, in a body or in an initializer, is a use.
  g.unowned_references.assign(g.functions.size(), 0);
  g.unowned_references[id("extra")] = 1;
  EXPECT_EQ(listed(g), "self:0 cond:1 other:1 made:2 out:2 ");
}

}  // namespace
}  // namespace corvane
